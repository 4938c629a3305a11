#pragma once
// A fake board on a pseudo-terminal, opened by the program under test through its real serial
// port code. It echoes commands until "ATE0", answers "ATE0"/"ATE1", "AT" and the firmware
// version query "AT+CGMR" by itself, and answers anything else from, in this order:
//   1. one-shot replies queued with once(), then standing replies set with on();
//   2. responders added with add_responder(), in the order added: the place for whole models of
//      a board's behaviour (status answers, operations, DFU mode) that live in files of their own;
//   3. its own built-in answers above, and the name, instance and input queries
//      ("AT+BTDEVNAME?", "AT+PBSRCSTATE=?", "AT+AUDDEVSET?") that every board answers; "ERROR"
//      for anything else.
// Every byte it receives is recorded with the time it arrived; waits on what it received take a
// deadline. The board runs on a thread of its own, so late answers never stop it recording.

#include "support/board_reply.h"
#include "support/pty.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ostravel::test {

// One read of the board: the bytes and when they came, in seconds of the monotonic clock that a
// worker uses by default.
struct Received
{
    double when = 0;
    QByteArray bytes;
};

// How the board presents itself in a port listing (see port_list.h).
struct FakePortInfo
{
    QString device;
    std::optional<int> vid = 0x1915;
    std::optional<int> pid = 0x530A;
    std::optional<QString> serial;
    std::optional<QString> manufacturer = QStringLiteral("Ostravel");
    std::optional<QString> product = QStringLiteral("ZB310");
    std::optional<QString> description = QStringLiteral("ZB310");
};

class FakeBoard
{
public:
    // Given a command line (without CR), a reply, or absent to leave the command to the next
    // responder. Runs on the board's thread.
    using Responder = std::function<std::optional<Reply>(const QByteArray& command)>;

    FakeBoard();
    ~FakeBoard();
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    bool is_open() const;
    QString error() const;
    // The device path the program under test opens.
    QString device() const;
    // Device path, USB identity and texts; the serial number is unique per board by default.
    FakePortInfo port_info() const;
    void set_port_info(const FakePortInfo& info);

    // Scripting. Commands are compared exactly, without their CR.
    void on(const QByteArray& command, const Reply& reply);
    void once(const QByteArray& command, const Reply& reply);
    void add_responder(Responder responder);
    // A mute board answers nothing at all and echoes nothing, but still records.
    void set_mute(bool mute);
    void set_echo(bool echo);
    bool echo() const;
    // Answered to "AT+CGMR" as +CGMR: "<version>".
    void set_firmware_version(const QByteArray& version);

    // Unprompted: written as soon as the board's turn allows.
    void send(const QByteArray& bytes);
    void send(const Reply& reply);
    // Hangs up now, as if unplugged.
    void hang_up();
    // Lets go of every reply held with Reply::after_release(gate), now and later.
    void release(const QByteArray& gate);

    // Observing.
    std::vector<Received> received() const;
    QByteArray received_bytes() const;
    // Every command line received, in order, without its CR.
    QByteArrayList commands() const;
    // Waits until at least `count` commands have been received; false at the deadline.
    bool wait_for_commands(int count, int timeout_ms) const;
    // Waits until `command` has been received (at any time); false at the deadline.
    bool wait_for_command(const QByteArray& command, int timeout_ms) const;
    // Bytes the board wrote that the program has not read yet (the program reads only while it
    // waits for an answer or drains, so unprompted bytes wait here until then).
    int unread_by_program() const;
    // When the board hung up, in seconds of the monotonic clock; absent while it has not.
    std::optional<double> hung_up_at() const;
    // The hang-up is done: the program's port fails from now on (hung_up_at() comes just before).
    bool hung_up() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

// Seconds on the monotonic clock the board stamps with.
double monotonic_seconds();

}  // namespace ostravel::test
