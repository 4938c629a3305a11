#pragma once
// A small model of a board's configuration and state behind a FakeBoard: broadcast source
// instances with their settings, subgroups and streams, the listener's state and settings, the
// audio inputs, the device name and the USB identifiers. Plugged into a FakeBoard as a
// responder, it answers every status query in the forms the status parsers read, refusing with
// "+CME ERROR: 22" for an instance that does not exist and "+CME ERROR: 61" for a subgroup
// language or stream name that is not set.
//
// Values are the bytes the board sends, so a test can make them malformed: a comma inside a
// quoted name, an empty value, control and bidirectional characters, bytes that are not UTF-8.
// Texts go out in double quotes (a quote inside doubled) unless `bare_texts` is set. A whole
// answer can be replaced with FakeBoard::on/once, which take precedence over the model.
//
// Operations extend it with handle(): a handler for a command name gets the parsed command and
// the state, under the model's lock, and answers or passes (absent) to the next handler of that
// name. The built-in status handlers come first and pass on every form they do not read.

#include "support/board_reply.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace ostravel::test {

class FakeBoard;

// One AT command as the board reads it: "AT+NAME", "AT+NAME?", "AT+NAME=?" or "AT+NAME=args".
struct AtCommand
{
    enum class Form { Run, Read, Test, Set };
    QByteArray name;  // without "AT+"
    Form form = Form::Run;
    std::vector<QString> args;  // Set only: the fields after "=", unquoted
};

// The command of `line` (without CR), or absent when it is not an "AT+" command.
std::optional<AtCommand> parse_at_command(const QByteArray& line);

struct FakeSubgroup
{
    std::optional<QByteArray> lang = QByteArray("eng");  // absent: not set
    int channel = 0;                                     // AUD_SRC number
    std::optional<QByteArray> name;                      // absent: not set
    std::vector<qint64> locations{1, 2};                 // one per stream
};

struct FakeInstance
{
    int state = 0;  // broadcast state number; the word follows from it
    QByteArray name = "Broadcast";
    int preset = 2;
    QByteArray code;                 // empty: encryption off
    QByteArray identifier = "0A1B2C";
    std::vector<FakeSubgroup> subgroups{FakeSubgroup{}};
};

struct FakeBoardState
{
    std::map<qint64, FakeInstance> instances{{0, FakeInstance{}}};
    // Listed in answer to the instance range query; absent: the instances above, "(0,2)".
    std::optional<QByteArray> instance_range;
    QByteArray device_name = "ZB310";
    std::map<qint64, QByteArray> inputs{{0, "USB"}, {1, "I2S"}};
    qint64 input = 0;
    int vid = 0x1915;
    int pid = 0x530A;
    int sink_state = 0;                   // listener state number; the word follows from it
    std::optional<QByteArray> sink_source;  // broadcast identifier reported with the state
    int sink_location = 0;
    QByteArray sink_language;             // empty: any language
    bool bare_texts = false;              // send texts without quotes
    std::set<QByteArray> unsupported;     // command names answered "ERROR", as by older firmware
};

// A board whose broadcast instance 0, one stereo subgroup tagged eng, is on the air.
FakeBoardState on_the_air();

// The words a board reports for broadcast and listener state numbers ("IDLE", "SEARCHING").
QByteArray broadcast_word(int state);
QByteArray listener_word(int state);

class FakeBoardModel
{
public:
    using Handler = std::function<std::optional<Reply>(FakeBoardState& state, const AtCommand& command)>;

    explicit FakeBoardModel(FakeBoardState initial = {});

    // Adds this model to `board`'s responders. The board keeps the model's state alive.
    void attach(FakeBoard& board);
    // Adds a handler for commands named `name`, after those already there.
    void handle(const QByteArray& name, Handler handler);

    // Changes the state under the model's lock; safe while the board answers.
    void edit(const std::function<void(FakeBoardState&)>& change);
    FakeBoardState state() const;

    // The model's answer to `command`, or absent when no handler takes it.
    std::optional<Reply> answer(const QByteArray& command) const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

}  // namespace ostravel::test
