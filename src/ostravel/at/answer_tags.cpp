#include "ostravel/at/answer_tags.h"

#include <QRegularExpression>

namespace ostravel::at {

namespace {

bool tagged_for_another(const QByteArray& own, const QByteArray& line)
{
    if (!line.startsWith('+'))
        return false;
    const qsizetype colon = line.indexOf(':');
    if (colon < 0)
        return false;
    const QByteArray tag = line.mid(1, colon - 1);
    if (tag == own)
        return false;
    for (const char* name : COMMAND_NAMES)
        if (tag == name)
            return true;
    return false;
}

}  // namespace

QByteArray command_name(const QString& command)
{
    if (!command.startsWith(QLatin1String("AT+")))
        return {};
    qsizetype end = 3;
    while (end < command.size() && command.at(end) != u'=' && command.at(end) != u'?')
        ++end;
    return command.mid(3, end - 3).toLatin1();
}

bool holds_another_commands_line(const QString& command, const std::vector<QByteArray>& lines)
{
    const QByteArray own = command_name(command);
    for (const QByteArray& line : lines)
        if (tagged_for_another(own, line))
            return true;
    return false;
}

bool answers_with_a_line(const QString& command)
{
    // Whole-text forms: a setter always carries a value after the key a query ends with, so
    // "AT+PBSRCCONF=0,\"NAME\",\"Hall\"" is no query, whatever the name holds. Every worker's
    // thread asks, and one expression object is not to be shared between threads.
    thread_local const QRegularExpression queries(QStringLiteral(
        R"(\AAT\+(?:)"
        R"((?:AUDDEVSET|BTDEVNAME|USBID)\?)"
        R"(|PBSRCSTATE=(?:\?|\d+))"
        R"(|PBSRCCONF=\d+,"[A-Z_]+")"
        R"(|PBGRPCONF=\d+,\d+,"[A-Z_]+")"
        R"(|PBSTRMCONF=\d+,\d+,\d+,"[A-Z_]+")"
        R"(|PBSNKCONF="[A-Z_]+")"
        R"(|PBSNKSTATE|CGMR)"
        R"()\z)"));
    return queries.match(command).hasMatch();
}

bool may_answer(const QString& command, const std::vector<QByteArray>& answer)
{
    if (holds_another_commands_line(command, answer))
        return false;
    if (answer.empty() || answer.back() != "OK" || !answers_with_a_line(command))
        return true;
    const QByteArray echo = command.toLatin1();
    for (size_t i = 0; i + 1 < answer.size(); ++i)
        if (answer[i] != echo)
            return true;
    return false;
}

std::vector<std::vector<size_t>> fitting_commands(const std::vector<LateCandidate>& commands,
                                                  const std::vector<std::vector<QByteArray>>& answers)
{
    const long n = long(commands.size());
    const long k = long(answers.size());
    const auto fits = [&](long answer, long command) {
        return size_t(answer) >= commands[size_t(command)].answers_before
            && may_answer(commands[size_t(command)].command, answers[size_t(answer)]);
    };
    // earliest[j]: the first command that answers 0..j can leave answer j on, each answer placed
    // as early as it fits (n when they cannot all be placed); latest[j] likewise from the end.
    std::vector<long> earliest(size_t(k), n);
    std::vector<long> latest(size_t(k), -1);
    for (long j = 0, at = -1; j < k && at < n; ++j) {
        for (++at; at < n && !fits(j, at); ++at) {
        }
        earliest[size_t(j)] = at;
    }
    for (long j = k - 1, at = n; j >= 0 && at >= 0; --j) {
        for (--at; at >= 0 && !fits(j, at); --at) {
        }
        latest[size_t(j)] = at;
    }
    // Answer j can be command i's when the answers before it fit on the commands before i and
    // those after it on the commands after i.
    std::vector<std::vector<size_t>> fitting(answers.size());
    for (long j = 0; j < k; ++j) {
        const long after = j == 0 ? -1 : earliest[size_t(j - 1)];
        const long before = j + 1 == k ? n : latest[size_t(j + 1)];
        for (long i = after + 1; i < before; ++i)
            if (fits(j, i))
                fitting[size_t(j)].push_back(size_t(i));
    }
    return fitting;
}

}  // namespace ostravel::at
