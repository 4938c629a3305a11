// Fuzzes the reading of board input: cutting a byte stream into lines however it is split, the
// two text forms of a line, the field and number readers applied to whatever a board says, and
// the test that takes a line for another command's answer, and the pairing of late answers with
// the commands that gave up.

#include "ostravel/at/answer_tags.h"
#include "ostravel/at/framing.h"
#include "ostravel/at/protocol.h"

#include <QList>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace ostravel::at;

namespace {

std::vector<QByteArray> frame(const QByteArray& input, const std::vector<qsizetype>& cuts, QByteArray& rest)
{
    LineFramer framer;
    std::vector<QByteArray> lines;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        framer.append(input.mid(from, cut - from));
        from = cut;
        while (std::optional<QByteArray> line = framer.next_line())
            lines.push_back(*line);
    }
    framer.append(input.mid(from));
    while (std::optional<QByteArray> line = framer.next_line())
        lines.push_back(*line);
    rest = framer.take_rest();
    return lines;
}

// Undoes wire_text for input without backslashes of its own.
QByteArray unwire(const QString& wire)
{
    QByteArray bytes;
    const QList<uint> points = wire.toUcs4();
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (points[i] == '\\' && i + 3 < points.size() && points[i + 1] == 'x') {
            const QString hex = QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[i + 2]), 2);
            bytes += char(hex.toInt(nullptr, 16));
            i += 3;
        } else {
            // QString::fromUcs4 drops a leading U+FEFF, which a board may well send.
            const char32_t point = char32_t(points[i]);
            bytes += QStringView(QChar::fromUcs4(point)).toUtf8();
        }
    }
    return bytes;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void check_line(const QByteArray& line)
{
    check(!line.isEmpty());
    check(!line.contains('\r') && !line.contains('\n'));
    check(strip(line) == line);

    const QString wire = wire_text(line);
    const QString display = display_text(line);
    for (const QString& text : {wire, display})
        for (qsizetype i = 0; i < text.size(); ++i)
            check(!text.at(i).isSurrogate() || (text.at(i).isHighSurrogate() && i + 1 < text.size()
                                               && text.at(++i).isLowSurrogate()));
    if (!line.contains('\\'))
        check(unwire(wire) == line);
    if (QString::fromUtf8(line).toUtf8() == line)
        check(wire == display && display == QString::fromUtf8(line));

    const std::vector<QString> fields = split_fields(display);
    for (const QString& field : fields)
        check(strip(field) == field);
    // Each field lies where its place says: every character of it (the quotes that quoting
    // removed aside) stands between its bounds, which hold no separator outside quotes.
    const std::vector<FieldSpan> spans = field_spans(display);
    check(spans.size() == fields.size());
    qsizetype previous_end = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        const FieldSpan& span = spans[i];
        check(span.text == fields[i]);
        check(previous_end <= span.begin && span.begin <= span.end && span.end <= display.size());
        const QStringView raw = QStringView(display).mid(span.begin, span.end - span.begin);
        check(strip(raw.toString()) == raw);
        for (const QChar c : span.text)
            check(c == u'"' || span.text.count(c) <= raw.count(c));
        previous_end = span.end;
    }
    for (const QString& value : {display, fields.empty() ? QString() : fields.front()}) {
        for (int base : {10, 16}) {
            try {
                const qint64 n = int_field(value, base);
                check(int_field(QString::number(n), 10) == n);
            } catch (const std::invalid_argument&) {
            }
        }
    }
    const std::optional<QString> final = display;
    const std::optional<int> code = error_code(final);
    check(!code || is_final(display));
    const std::optional<QString> sentence = describe_error(final);
    check(!sentence || is_final(display));

    // Only a known command's tag makes a line another command's answer, and never that
    // command's own.
    if (holds_another_commands_line(QStringLiteral("ATE0"), {line})) {
        check(line.startsWith('+') && line.contains(':'));
        const QByteArray tag = line.mid(1, line.indexOf(':') - 1);
        check(std::any_of(COMMAND_NAMES.begin(), COMMAND_NAMES.end(), [&](const char* name) { return tag == name; }));
        for (const char* form : {"AT+%1", "AT+%1?", "AT+%1=0,\"NAME\""})
            check(!holds_another_commands_line(QString::fromLatin1(form).arg(QString::fromLatin1(tag)), {line}));
    }
}

// The lines taken as late answers (each ending at a final line) to a few commands that gave up,
// some written after answers had come: every answer is told only commands it may belong to, in
// order, never one written after it came, none that a line tagged for another rules out, and no
// reading query a bare OK.
void check_pairing(const std::vector<QByteArray>& lines, unsigned seed)
{
    std::vector<std::vector<QByteArray>> answers(1);
    for (const QByteArray& line : lines) {
        answers.back().push_back(line);
        if (is_final(line))
            answers.emplace_back();
    }
    answers.pop_back();
    const std::vector<LateCandidate> commands{{QStringLiteral("AT+BTDEVNAME=\"Desk\""), 0},
                                              {QStringLiteral("AT+PBSNKSCAN=5"), seed % 3},
                                              {QStringLiteral("AT+CONFSAVE"), seed % 5},
                                              {QStringLiteral("AT+BTDEVNAME?"), seed % 7}};
    const std::vector<std::vector<size_t>> fitting = fitting_commands(commands, answers);
    check(fitting.size() == answers.size());
    for (size_t j = 0; j < fitting.size(); ++j) {
        check(std::is_sorted(fitting[j].begin(), fitting[j].end()));
        for (const size_t i : fitting[j]) {
            check(i < commands.size());
            check(j >= commands[i].answers_before);
            check(may_answer(commands[i].command, answers[j]));
            check(!holds_another_commands_line(commands[i].command, answers[j]));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses where the reads split the rest.
    const unsigned seed = data[0];
    const QByteArray input(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    std::vector<qsizetype> cuts;
    for (qsizetype at = 1 + qsizetype(seed % 7); at < input.size(); at += 1 + qsizetype((at * 31 + seed) % 11))
        cuts.push_back(at);

    QByteArray rest_whole;
    QByteArray rest_split;
    const std::vector<QByteArray> whole = frame(input, {}, rest_whole);
    const std::vector<QByteArray> split = frame(input, cuts, rest_split);
    check(whole == split);
    check(rest_whole == rest_split);
    for (const QByteArray& line : whole)
        check_line(line);
    if (!strip(rest_whole).isEmpty())
        check_line(strip(rest_whole));
    check_pairing(whole, seed);
    return 0;
}
