#pragma once
// A board's command channel played by the test: every submitted command is kept with its
// future, and the test completes the oldest open one with an answer or a failure, exactly as a
// board worker would. Nothing runs on another thread and nothing waits.

#include "ostravel/control/channel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace ostravel::testing {

class FakeChannel : public CommandChannel {
public:
    struct Sent {
        QString command;
        double timeout = 0.0;
        at::CommandFuture future;
        bool poll = false;  // came through submit_if_idle
    };

    at::CommandFuture submit(const QString& command, double timeout) override;
    // Refused while a command is open or while `busy_elsewhere` is set, as a worker refuses
    // while it runs a command or is not connected.
    std::optional<at::CommandFuture> submit_if_idle(const QString& command, double timeout) override;
    std::optional<at::Silence> silence() const override { return silence_run; }

    bool busy_elsewhere = false;
    std::optional<at::Silence> silence_run;

    const std::vector<Sent>& sent() const { return _sent; }
    QStringList commands() const;
    // How many submitted commands are not completed yet.
    int open() const;

    // Each completes the oldest open command.
    void answer(const QString& final, const QStringList& lines = {});
    void answer_ok(const QStringList& lines = {}) { answer(QStringLiteral("OK"), lines); }
    void time_out();
    // The port failed, the command on the wire or not, with what had come of these owed answers.
    void disconnect(bool reached_wire, std::vector<at::OwedAnswer> owed = {});
    // The port failed before the command was written, with what had come of these owed answers.
    void disconnect_held(std::vector<at::OwedAnswer> owed);
    void cancel();
    void fail_unexpectedly(const QString& message);
    // An answer came that could not be told from a late answer to an earlier command.
    void answer_unsure();

private:
    at::CommandFuture next_open() const;
    std::vector<Sent> _sent;
};

}  // namespace ostravel::testing
