#pragma once
// The rules every answer handler of the status poller follows, shared by the handlers' files.
//
// A handler meets a response in one of three ways: refused (the final line is not "OK"): the
// refusal is booked as the reading's error and nothing else changes; unrecognised (its parser
// finds no value): the lines joined by "; " are shown, marked unrecognised; or readable: the
// reading is answered and the handler stores the parsed values. Answering clears the error.

#include "ostravel/at/command.h"
#include "ostravel/status/record.h"

#include <QString>

namespace ostravel {

// Why the board refused: the error table's sentence, or, for a final line that carries no
// readable number, "the board answered " and that line made safe to show.
QString refusal_sentence(const QString& final);

// Books a refusal as the reading's error; its text, lines and marks stay.
void file_refusal(Reading& reading, const at::Response& response);

// Shows the lines joined by "; " as an answer no parser accepted.
void file_unrecognised(Reading& reading, const Lines& lines);

}  // namespace ostravel
