/*
 * Plays a board on one end of a pseudo-terminal from a thread of its own. Incoming bytes go
 * through take_in, which cuts them into commands, finds each a reply and queues its actions;
 * next_actions hands the loop those that are due, and perform carries them out. Test threads do
 * not write to the terminal themselves: they change the shared state under its lock and, where the
 * board must act at once, write to a pipe that ends its poll. One lock covers scripts and records,
 * the other the closing of the terminal.
 */
#include "support/fake_board.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ostravel::test {

double monotonic_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct FakeBoard::State
{
    Pty pty;  // the board's thread only, once started, except under pty_guard
    mutable std::mutex pty_guard;  // closing the pair against counting what is unread
    // Both ends are non-blocking: the loop reads until nothing is left, and a poke cannot stall
    // its caller.
    int wake[2] = {-1, -1};
    std::thread thread;

    mutable std::mutex guard;
    mutable std::condition_variable changed;
    bool stop = false;
    bool mute = false;
    bool echo = true;
    QByteArray version = "1.3.0";
    FakePortInfo info;
    std::map<QByteArray, Reply> standing;
    std::map<QByteArray, std::deque<Reply>> one_shot;
    std::vector<Responder> responders;
    std::deque<BoardAction> actions;
    // The deadline of the pause at the head of `actions`; absent until that pause is first
    // reached.
    std::optional<double> pause_until;
    std::vector<Received> received;
    // The start of a command whose CR or LF has not come yet, kept from one read to the next.
    QByteArray partial_command;
    QByteArrayList commands;
    std::optional<double> hung_up_at;
    std::set<QByteArray> released;

    void poke() const
    {
        // The result can be dropped: when the pipe is full, the bytes already in it wake the loop.
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
    }
    void queue(const Reply& reply, bool with_echo, const QByteArray& command);
    std::optional<Reply> scripted(const QByteArray& command);
    Reply reply_for(const QByteArray& command);
    void take_in(const QByteArray& bytes);
    int next_actions(std::vector<BoardAction>& ready);
    void perform(const BoardAction& action);
    void loop();
};

// Appends behind whatever is waiting, so a reply held by a pause or a gate holds back those after
// it too. Echo and reply go in under one lock, so a send() from another thread cannot land between
// them.
void FakeBoard::State::queue(const Reply& reply, bool with_echo, const QByteArray& command)
{
    std::lock_guard lock(guard);
    if (with_echo)
        actions.push_back({BoardAction::Kind::Write, command + "\r\n", 0});
    actions.insert(actions.end(), reply.actions.begin(), reply.actions.end());
}

std::optional<Reply> FakeBoard::State::scripted(const QByteArray& command)
{
    std::lock_guard lock(guard);
    const auto once = one_shot.find(command);
    // A used-up queue stays in the map, so it is checked for being empty before the standing reply
    // gets its turn.
    if (once != one_shot.end() && !once->second.empty()) {
        Reply reply = once->second.front();
        once->second.pop_front();
        return reply;
    }
    const auto standing_reply = standing.find(command);
    if (standing_reply != standing.end())
        return standing_reply->second;
    return std::nullopt;
}

// Scripts come first, so on("AT+CGMR", ...) hides the version set with set_firmware_version.
Reply FakeBoard::State::reply_for(const QByteArray& command)
{
    if (std::optional<Reply> reply = scripted(command))
        return *reply;
    std::vector<Responder> asked;
    QByteArray firmware;
    {
        std::lock_guard lock(guard);
        asked = responders;
        firmware = version;
    }
    // Responders run without the board's lock, so they may script or query the board.
    for (const Responder& responder : asked)
        if (std::optional<Reply> reply = responder(command))
            return *reply;
    if (command == "AT" || command == "ATE0" || command == "ATE1")
        return Reply::ok();
    if (command == "AT+CGMR")
        return Reply::ok({"+CGMR: \"" + firmware + "\""});
    // Every board answers the questions a worker asks to find where late answers end.
    if (command == "AT+BTDEVNAME?")
        return Reply::ok({"+BTDEVNAME: \"ZB310\""});
    if (command == "AT+PBSRCSTATE=?")
        return Reply::ok({"+PBSRCSTATE: (0-0)"});
    if (command == "AT+AUDDEVSET?")
        return Reply::ok({"+AUDDEVSET: 0"});
    return Reply::error();
}

// Either CR or LF ends a command and empty lines are dropped: "AT\r\nATE0\r" gives two commands,
// and a command cut across two reads still gives one.
void FakeBoard::State::take_in(const QByteArray& bytes)
{
    QByteArrayList complete;
    {
        std::lock_guard lock(guard);
        received.push_back({monotonic_seconds(), bytes});
        for (const char c : bytes) {
            if (c != '\r' && c != '\n') {
                partial_command += c;
            } else if (!partial_command.isEmpty()) {
                complete << partial_command;
                partial_command.clear();
            }
        }
    }
    changed.notify_all();
    for (const QByteArray& command : complete) {
        bool muted = false;
        bool echoing = false;
        {
            // Echo is read before the command changes it: with echo on, ATE0 is still echoed
            // itself, and with echo off, ATE1 is not. A mute board records the command but leaves
            // its echo setting alone.
            std::lock_guard lock(guard);
            commands << command;
            muted = mute;
            echoing = echo;
            if (!mute && command == "ATE0")
                echo = false;
            if (!mute && command == "ATE1")
                echo = true;
        }
        changed.notify_all();
        if (muted)
            continue;
        const Reply reply = reply_for(command);
        queue(reply, echoing && reply.echoed, command);
    }
}

// Moves the actions that are due into `ready`; returns how long to wait for the next one
// (-1: nothing scheduled).
int FakeBoard::State::next_actions(std::vector<BoardAction>& ready)
{
    std::lock_guard lock(guard);
    while (!actions.empty()) {
        const BoardAction& head = actions.front();
        // For Await, `ms` holds a count, not a time: with 2, the wait ends once the command has
        // been received twice since the board was made.
        if (head.kind == BoardAction::Kind::Await) {
            // The command that ends the wait wakes the board when it arrives.
            if (commands.count(head.bytes) < head.ms)
                return -1;
            actions.pop_front();
            continue;
        }
        // A released gate stays in the set, so later replies held on it pass straight through.
        if (head.kind == BoardAction::Kind::AwaitRelease) {
            // release() wakes the board.
            if (!released.count(head.bytes))
                return -1;
            actions.pop_front();
            continue;
        }
        if (head.kind != BoardAction::Kind::Pause) {
            ready.push_back(head);
            actions.pop_front();
            continue;
        }
        const double now = monotonic_seconds();
        // The pause runs from when it first reaches the head, not from when it was queued; later
        // calls keep that deadline.
        if (!pause_until)
            pause_until = now + head.ms / 1000.0;
        // At least 1 ms, since 0.3 ms left would round to 0 and make the loop spin.
        if (now < *pause_until)
            return std::max(1, int((*pause_until - now) * 1000.0 + 0.5));
        // Cleared so that the next pause sets a deadline of its own.
        pause_until.reset();
        actions.pop_front();
    }
    return -1;
}

// Called without `guard`, so a write that waits for the program does not block tests querying the
// board.
void FakeBoard::State::perform(const BoardAction& action)
{
    switch (action.kind) {
    case BoardAction::Kind::Write:
        pty.write(action.bytes);
        break;
    case BoardAction::Kind::WriteAlone:
        if (pty.write(action.bytes))
            pty.wait_until_read(action.ms > 0 ? action.ms : 50);
        break;
    case BoardAction::Kind::HangUp:
        // Stamped first: whoever sees the port fail must find the time already there.
        {
            std::lock_guard lock(guard);
            // The first hang-up's time stands if another follows.
            if (!hung_up_at)
                hung_up_at = monotonic_seconds();
        }
        {
            // Keeps unread_by_program() and hung_up() off the pair while it is being closed.
            std::lock_guard lock(pty_guard);
            pty.hang_up();
        }
        changed.notify_all();
        break;
    // next_actions settles these itself and does not put them in `ready`.
    case BoardAction::Kind::Pause:
    case BoardAction::Kind::Await:
    case BoardAction::Kind::AwaitRelease:
        break;
    }
}

// After performing anything it asks again instead of polling, because the wait was reckoned before
// the writes took their time. The stop flag is looked at only when nothing is due, so actions
// already due are carried out before the thread ends.
void FakeBoard::State::loop()
{
    while (true) {
        std::vector<BoardAction> ready;
        const int wait_ms = next_actions(ready);
        for (const BoardAction& action : ready)
            perform(action);
        if (!ready.empty())
            continue;
        {
            std::lock_guard lock(guard);
            if (stop)
                return;
        }
        pollfd fds[2] = {{wake[0], POLLIN, 0}, {pty.fd(), POLLIN, 0}};
        // Without a terminal descriptor only the pipe is watched, so the board can still be woken
        // and stopped.
        const nfds_t count = pty.fd() >= 0 ? 2 : 1;
        if (::poll(fds, count, wait_ms) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char sink[64];
            // Takes out all pending pokes at once, so that old ones do not end the next poll.
            while (::read(wake[0], sink, sizeof sink) > 0) {
            }
        }
        if (count == 2 && (fds[1].revents & POLLIN)) {
            const QByteArray bytes = pty.read(0);
            if (!bytes.isEmpty())
                take_in(bytes);
        }
    }
}

FakeBoard::FakeBoard() : _state(std::make_shared<State>())
{
    // Counted across the whole process, so the first board is FAKE0001 and the next FAKE0002.
    static std::atomic<int> boards{0};
    _state->info.device = _state->pty.device();
    _state->info.serial = QStringLiteral("FAKE%1").arg(++boards, 4, 10, QLatin1Char('0'));
    // The thread starts only with both terminal and pipe in place; is_open() goes by the thread.
    if (!_state->pty.is_open() || ::pipe2(_state->wake, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    _state->thread = std::thread([state = _state.get()] { state->loop(); });
}

// The flag is set before the poke, so the woken loop finds it; without the poke a poll with no
// timeout would sleep on. The pipe is closed only after the join, since the loop polls it until
// then.
FakeBoard::~FakeBoard()
{
    {
        std::lock_guard lock(_state->guard);
        _state->stop = true;
    }
    if (_state->thread.joinable()) {
        _state->poke();
        _state->thread.join();
    }
    for (const int fd : _state->wake)
        if (fd >= 0)
            ::close(fd);
}

bool FakeBoard::is_open() const
{
    return _state->thread.joinable();
}

QString FakeBoard::error() const
{
    return _state->pty.is_open() ? QString() : _state->pty.error();
}

QString FakeBoard::device() const
{
    return _state->info.device;
}

FakePortInfo FakeBoard::port_info() const
{
    std::lock_guard lock(_state->guard);
    return _state->info;
}

void FakeBoard::set_port_info(const FakePortInfo& info)
{
    std::lock_guard lock(_state->guard);
    _state->info = info;
}

void FakeBoard::on(const QByteArray& command, const Reply& reply)
{
    std::lock_guard lock(_state->guard);
    _state->standing[command] = reply;
}

// Replies for one command queue up: after two calls, the first two arrivals use them and the third
// falls back to on().
void FakeBoard::once(const QByteArray& command, const Reply& reply)
{
    std::lock_guard lock(_state->guard);
    _state->one_shot[command].push_back(reply);
}

void FakeBoard::add_responder(Responder responder)
{
    std::lock_guard lock(_state->guard);
    _state->responders.push_back(std::move(responder));
}

void FakeBoard::set_mute(bool mute)
{
    std::lock_guard lock(_state->guard);
    _state->mute = mute;
}

void FakeBoard::set_echo(bool echo)
{
    std::lock_guard lock(_state->guard);
    _state->echo = echo;
}

bool FakeBoard::echo() const
{
    std::lock_guard lock(_state->guard);
    return _state->echo;
}

void FakeBoard::set_firmware_version(const QByteArray& version)
{
    std::lock_guard lock(_state->guard);
    _state->version = version;
}

void FakeBoard::release(const QByteArray& gate)
{
    {
        std::lock_guard lock(_state->guard);
        _state->released.insert(gate);
    }
    _state->poke();
}

void FakeBoard::send(const QByteArray& bytes)
{
    send(Reply::raw(bytes));
}

// Goes out without an echo, behind any actions already queued.
void FakeBoard::send(const Reply& reply)
{
    _state->queue(reply, false, {});
    _state->poke();
}

// Queued like any reply, so a pause or closed gate ahead of it is served first.
void FakeBoard::hang_up()
{
    send(Reply::hang_up());
}

std::vector<Received> FakeBoard::received() const
{
    std::lock_guard lock(_state->guard);
    return _state->received;
}

QByteArray FakeBoard::received_bytes() const
{
    std::lock_guard lock(_state->guard);
    QByteArray all;
    for (const Received& r : _state->received)
        all += r.bytes;
    return all;
}

QByteArrayList FakeBoard::commands() const
{
    std::lock_guard lock(_state->guard);
    return _state->commands;
}

// Counts from the board's creation, so a count already reached returns at once.
bool FakeBoard::wait_for_commands(int count, int timeout_ms) const
{
    std::unique_lock lock(_state->guard);
    return _state->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                    [&] { return _state->commands.size() >= count; });
}

bool FakeBoard::wait_for_command(const QByteArray& command, int timeout_ms) const
{
    std::unique_lock lock(_state->guard);
    return _state->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                    [&] { return _state->commands.contains(command); });
}

int FakeBoard::unread_by_program() const
{
    std::lock_guard lock(_state->pty_guard);
    return _state->pty.unread_by_program();
}

bool FakeBoard::hung_up() const
{
    std::lock_guard lock(_state->pty_guard);
    return _state->pty.hung_up();
}

std::optional<double> FakeBoard::hung_up_at() const
{
    std::lock_guard lock(_state->guard);
    return _state->hung_up_at;
}

}  // namespace ostravel::test
