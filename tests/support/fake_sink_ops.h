#pragma once
// The listener side of a fake board, on top of its FakeBoardModel: starting and stopping the
// listener, its side and language settings, and scripted scan windows and explore answers.
// Deleting the board's own broadcast is FakeSourceOps' part.
//
//   AT+PBSNKSTART=...    parsed in its three forms (by identifier, by scanned name, by typed
//                        name) and kept in joins(); refused with 13 while listening; otherwise
//                        answered as set_start_answer says: 19 (searching, the default), OK
//                        (found at once) or 120 (keeps its source, nothing changes)
//   AT+PBSNKSTOP         OK while listening, 120 when it is not
//   AT+PBSNKCONF="LOC",n / "LANG","xyz"   stored, or refused with 13 while listening
//   AT+PBSNKSCAN=n       the next scripted window; else what hear() puts on the air, or OK
//                        with nothing heard
//   AT+PBSNKEXPLORE=...  the answer scripted for the identifier; else the structure of a heard
//                        broadcast; else "+CME ERROR: 116"
//
// The listener's state lives in the model's FakeBoardState, so status queries read it back.

#include "support/board_reply.h"
#include "support/fake_board_model.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ostravel::test {

class FakeBoard;

// One start command as the board read it.
struct SinkJoin
{
    enum class Form { ById, ByName, ByTypedName, Unreadable };
    Form form = Form::Unreadable;
    QString name;                 // by scanned or typed name
    QString id;                   // by identifier or scanned name
    std::optional<QString> code;  // absent when the command carried no passphrase field
    bool exact = false;           // by typed name
};

// The start command of `line` (without CR), or absent when it is no start command.
std::optional<SinkJoin> parse_sink_join(const QByteArray& line);

class FakeSinkOps
{
public:
    // Hooks the listener onto `model`, which must already be attached to `board`.
    FakeSinkOps(FakeBoard& board, FakeBoardModel& model);

    // How a start is answered when the listener is not listening: "OK", or an error code.
    void set_start_answer(const QByteArray& final_or_code);
    // Each scan takes the next window; a window is the whole reply to one scan command.
    void add_scan_window(const Reply& reply);
    void on_explore(const QString& source_id, const Reply& reply);
    // Puts `source`'s streaming broadcasts on the air, sent from `address`: once the scripted
    // windows are used up, a scan hears each of them as the source holds it at that moment
    // (name, identifier, encryption), and an explore reads its subgroups.
    void hear(FakeBoardModel source, const QByteArray& address = "C0:11:22:33:44:55");

    std::vector<SinkJoin> joins() const;
    bool listening() const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
    FakeBoardModel _model;
};

}  // namespace ostravel::test
