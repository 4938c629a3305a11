#pragma once
// What the shipped-documents test compares: the AT commands the program's sources can send and
// the commands the AT command document describes, each reduced to its form.
//
// A form is a command's head and the kind of each of its fields: the head is "AT", "AT+NAME" or
// a basic command such as "ATE0", with its "=", "=?" or "?"; a quoted field written in capitals
// ("CODE", "LOC") is a tag and kept as it stands, any other quoted field becomes "#" in quotes
// and an unquoted field becomes #.
//   AT+PBSRCCONF=0,"CODE","secret"        ->  AT+PBSRCCONF=#,"CODE","#"
//   AT+PBSRCCONF=<n>,"CODE","<passphrase>" ->  AT+PBSRCCONF=#,"CODE","#"
// The document's optional parts in square brackets give one form with and one without them.

#include <QString>
#include <QStringList>

#include <set>

namespace ostravel::test {

// The contents of the string literals of a C++ source text, escapes resolved. Comments and
// character literals are passed over; a raw string literal is taken whole.
QStringList string_literals(const QString& source);

// The head a literal begins with when it begins an AT command ("AT+PBSRCCONF=" for
// "AT+PBSRCCONF=0,\"NAME\""), or an empty text when it does not ("AT:1", "ATTENTION").
QString command_head(const QString& literal);

// The form of one command text (see above); an empty text when it is no AT command.
QString command_form(const QString& command);
// The head of a form or a command.
QString head_of(const QString& form);

// The forms of the commands the document's tables describe: the first cell of every table row
// that begins with an AT command in backticks.
std::set<QString> documented_forms(const QString& markdown);

}  // namespace ostravel::test
