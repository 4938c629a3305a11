#pragma once
// One board for the runner tests: a fake command channel, a clock the test moves by hand, the
// runner's log lines, and small makers of steps and operations.

#include "ostravel/control/runner.h"
#include "support/fake_channel.h"

#include <QStringList>

#include <memory>

namespace ostravel::testing {

// A step that sends `command` as it stands, with sentences named after its key.
inline Step plain_step(const QString& key, const QString& command)
{
    return Step(key, "doing " + key, "left by " + key, "unknown after " + key,
                [command](const OpState&) { return command; });
}

inline OperationPtr operation_of(const QString& title, Steps steps,
                                 void (*adjust)(Operation&) = nullptr)
{
    Operation op(title, std::move(steps));
    if (adjust)
        adjust(op);
    return std::make_shared<const Operation>(std::move(op));
}

inline OperationPtr three_steps(const QString& title = "Set up")
{
    return operation_of(title, {plain_step("one", "AT+ONE"), plain_step("two", "AT+TWO"),
                                plain_step("three", "AT+THREE")});
}

struct RunnerBench {
    double now = 1000.0;
    QStringList log;
    std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
    QString state = "connected";
    OperationRunner runner{[this](const QString& line) { log << line; }, [this] { return now; }};

    BoardLink board() const { return {"SER1", state, channel}; }
    void pass() { runner.step(board()); }
    bool start(OperationPtr op, OperationRunner::Hook then = {})
    {
        runner.step(board());  // the runner learns the connection first, as the registry does
        return runner.start(board(), std::move(op), std::move(then));
    }
    // Answers the command in flight with OK and lets the runner take the answer.
    void ok_and_pass(const QStringList& lines = {})
    {
        channel->answer_ok(lines);
        pass();
    }
    // A new connection of the same board.
    void reconnect()
    {
        channel = std::make_shared<FakeChannel>();
        state = "connected";
    }
    QString shown() const { return runner.outcome() ? runner.outcome()->display() : QString(); }
};

}  // namespace ostravel::testing
