#pragma once
// A text written as a quoted literal, for log lines and error messages that must show exactly
// what a board or a caller gave, blanks and invisible characters included:
//
//   text_literal("sink")        'sink'
//   text_literal("it's")        "it's"          (double quotes: a single quote and no double)
//   text_literal("a\nb\\")      'a\nb\\'
//
// Single quotes unless the text holds a single quote and no double quote. A backslash and the
// chosen quote are escaped with a backslash; tab, line feed and carriage return as \t \n \r;
// every other character that does not print (controls, format characters, separators other
// than the blank, surrogates, private-use and unassigned code points) as \xNN, \uNNNN or
// \UNNNNNNNN in lower-case hexadecimal. Pure.

#include <QString>

namespace ostravel {

QString text_literal(const QString& text);

}  // namespace ostravel
