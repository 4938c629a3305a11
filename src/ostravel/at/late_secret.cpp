#include "ostravel/at/late_secret.h"

#include "ostravel/at/protocol.h"
#include "ostravel/sessionlog/redact.h"

namespace ostravel::at {

namespace {

// Whether one of the lines of `text` (CR and LF end lines) is a final result line.
bool holds_final_line(const QString& text)
{
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (is_final(strip(text.mid(from, end - from))))
            return true;
        from = end + 1;
    }
    return false;
}

}  // namespace

void LateSecret::command_ended(const QString& command, bool answered)
{
    if (!answered && answer_may_hold_secret(command))
        _pending = true;
}

QString LateSecret::received(const QString& text)
{
    if (!_pending)
        return text;
    if (holds_final_line(text))
        _pending = false;
    return mask_whole(text);
}

}  // namespace ostravel::at
