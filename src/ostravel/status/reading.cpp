/*
 * Works out what one polled value shows and whether it is still awaited. An answer goes in through
 * answered(), which replaces the text and drops the failure; display() then builds the visible
 * string from the text, the secret mark and the error. Nothing here changes the counters that
 * pending() weighs.
 */
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"
#include "ostravel/strings.h"

namespace ostravel {

namespace {

// Stands in for a secret on screen: says that something is there and how long it is, the same
// marker the session record leaves.
QString masked(const QString& secret)
{
    return QStringLiteral("<redacted:%1>").arg(code_point_count(secret));
}

}  // namespace

bool Reading::pending() const
{
    if (text.has_value())
        return false;
    // With neither text nor error the value is still awaited, whatever the time-out count.
    if (!error.has_value())
        return true;
    if (responded)
        return false;
    // With an error held and no response ever, 1 or 2 time-outs keep the reading pending; 0, or 3
    // and more, settle it.
    return unanswered > 0 && unanswered < UNANSWERED_SETTLES;
}

QString Reading::display(bool coming) const
{
    QString shown = text.value_or(QString());
    if (shown.isEmpty())
        shown = unread_text(coming);
    else if (secret && !placeholder)
        shown = masked(shown);
    // Masking has to come first: an unrecognised answer in a secret slot is then quoted as its
    // marker, not as its text.
    if (unrecognised)
        shown = strings::fill(strings::READING_UNRECOGNISED, {{"text", shown_text(shown)}});
    if (has_error(*this))
        shown = strings::fill(strings::READING_FAILED, {{"text", shown}, {"failure", *error}});
    return shown;
}

void Reading::answered(const QString& value, const Lines& lines, AnswerFlags flags)
{
    if (!value.isEmpty() || flags.testFlag(AnswerFlag::EmptyIsAValue)) {
        text = value;
        placeholder = flags.testFlag(AnswerFlag::Placeholder);
    } else {
        // Storing a sentence here gives the reading a text, so pending() ends for an answer
        // without a value too.
        text = QString(NO_ANSWER_LINES);
        placeholder = true;
    }
    raw = lines;
    unrecognised = flags.testFlag(AnswerFlag::Unrecognised);
    error.reset();
}

Reading secret_reading()
{
    Reading r;
    r.secret = SecretMark(true);
    return r;
}

QString unread_text(bool coming)
{
    return QString(coming ? UNREAD : NOT_COMING);
}

bool is_answered(const Reading& reading)
{
    return reading.text.has_value() || reading.error.has_value();
}

bool has_error(const Reading& reading)
{
    return reading.error.has_value() && !reading.error->isEmpty();
}

}  // namespace ostravel
