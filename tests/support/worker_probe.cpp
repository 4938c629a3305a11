/*
 * Turns a worker's transcript and a command's future into plain text, a flag or a number, so that
 * a test can compare them in one line.
 */
#include "support/worker_probe.h"

#include "support/waiting.h"

namespace ostravel::test {

QStringList traffic(const at::BoardWorker& worker)
{
    QStringList lines;
    for (const at::TranscriptRecord& record : worker.transcript())
        lines << record.direction + " " + record.text;
    return lines;
}

bool settles(const at::CommandFuture& future, int timeout_ms)
{
    return wait_until([&] { return future.done(); }, timeout_ms);
}

QString response_text(const at::CommandFuture& future)
{
    // An empty value() means either still running or failed; error() tells the two apart below.
    if (const std::optional<at::Response> response = future.value())
        return (response->lines.join(" | ") + " / " + response->final).trimmed();
    return future.error() ? future.error()->message : QStringLiteral("pending");
}

int error_kind(const at::CommandFuture& future)
{
    const std::optional<at::CommandError> error = future.error();
    return error ? int(error->kind) : -1;
}

}  // namespace ostravel::test
