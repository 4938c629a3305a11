/*
 * Fills in readings and status records by hand, with no board or poller involved, so a parsed
 * number or flag has to be set here to match the text beside it. The functions that take a record
 * assign some fields and leave the rest alone, so they expect a fresh one. The split record is
 * built on top of the unsplit one.
 */
#include "support/status_fixtures.h"

#include "ostravel/status/vocabulary.h"

namespace ostravel::test {

Reading value(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {text}, AnswerFlag::EmptyIsAValue);
    return r;
}

Reading placeholder(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {}, AnswerFlag::Placeholder);
    return r;
}

Reading unrecognised(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {text}, AnswerFlag::Unrecognised);
    return r;
}

Reading failed(Reading r, const QString& error)
{
    // Only the error is replaced, so the text from an earlier answer stays: failed(value("Hall"))
    // still holds Hall.
    r.error = error;
    r.responded = true;
    return r;
}

Reading timed_out(int times)
{
    Reading r;
    // responded keeps its default here, whereas failed() sets it: a refusal is a response, silence
    // is not.
    r.error = QStringLiteral("the board did not answer");
    r.unanswered = times;
    return r;
}

QString opt(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

QString opt(const std::optional<QString>& v)
{
    // The quotes keep an empty text ('') and a literal dash ('-') apart from no value (-).
    return v ? "'" + *v + "'" : QStringLiteral("-");
}

QString opt(const std::optional<bool>& v)
{
    return v ? (*v ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("-");
}

void read_through(BoardStatus& s)
{
    s.broadcast = value("IDLE");
    s.broadcast_number = 0;
    s.name = value("Hall");
    s.subgroups = value("1");
    s.subgroup_count = 1;
    StreamStatus& e = s.streams[0];
    e.lang = value("eng");
    e.name = value("Main");
    e.channel = value("LR");
    e.channel_value = AUD_SRC_STEREO;
    e.stream_count = value("2");
    e.stream_count_value = 2;
    s.preset = value("3");
    s.preset_value = 3;
    s.code = placeholder(ENCRYPTION_OFF);
    s.encrypted = false;
    s.identifier = value("00BEEF");
}

void split_read_through(BoardStatus& s)
{
    read_through(s);
    // Must come after read_through, which would put back one subgroup and a stereo first stream.
    s.subgroups = value("2");
    s.subgroup_count = 2;
    s.streams[0].channel = value("L");
    s.streams[0].channel_value = AUD_SRC_LEFT;
    StreamStatus& e = s.streams[1];
    e.lang = value("deu");
    e.name = value("Zweit");
    e.channel = value("R");
    e.channel_value = AUD_SRC_RIGHT;
}

void absent_instance(BoardStatus& s)
{
    s.instance_missing = true;
    s.broadcast = placeholder(NOT_CONFIGURED);
    s.name = placeholder(NOT_CONFIGURED);
    s.subgroups = placeholder(NOT_CONFIGURED);
}

}  // namespace ostravel::test
