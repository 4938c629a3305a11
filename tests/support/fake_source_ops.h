#pragma once
// The Source and board-wide operations of a fake board, added to a FakeBoardModel through its
// handlers, so that a board model both answers the status queries and applies the commands
// that change it:
//
//   AT+PBSRCCREATE                 makes an instance: `created` when set, else the lowest free
//                                  number; answered "+PBSRCCREATE: <n>"
//   AT+PBSRCDEL=n                  removes it; 22 when there is none
//   AT+PBSRCCONF=n,"TAG",value     NAME, PRESET, CODE, ID, SUBGROUPS
//   AT+PBGRPCONF=n,g,"TAG",value   STREAMS, AUD_SRC, LANG, NAME
//   AT+PBSTRMCONF=n,g,s,"LOC",v    a stream's location
//   AT+PBSRCSTART=n, =STOP=n       120 when already streaming, or already not
//   AT+BTDEVNAME=, AUDDEVSET=, USBID=   the device name, the input (22 for an unknown one),
//                                  the USB identifiers used from the next restart
//   AT+CONFSAVE                    keeps the state as the one a restart comes back with
//   AT+REBOOT, AT+CONFDEF          answer OK and hang up; the board comes back with what was
//                                  saved, or with the factory state (see RestartingBoard); a
//                                  test that must place the hang-up itself turns it off, and
//                                  one may hold the answer back, or have none come at all
//
// Refusals: 22 for an instance that does not exist and for a setting tag the firmware predates,
// 37 for a subgroup or stream beyond the instance's, 13 for changing a streaming broadcast and
// for saving or storing a USB ID while the settings storage is unavailable, 120 for a start or
// stop that finds the broadcast already where it was asked to go.

#include "support/fake_board_model.h"

#include <QByteArray>

#include <memory>
#include <optional>

namespace ostravel::test {

struct FakeSourceOptions
{
    QByteArray firmware = "1.3.0";  // tags it predates are refused
    std::optional<int> created;     // the number every create reports
    FakeBoardState factory;         // what a factory reset comes back with
    bool restart_hangs_up = true;   // false: a restart's OK is left to the test to follow with
                                    // board().hang_up()
    QByteArray restart_gate{};      // when set, a restart or factory reset answers (and hangs
                                    // up) only once the test releases this gate
    bool restart_answered = true;   // false: it hangs up without answering, or with
                                    // restart_hangs_up false, neither answers nor hangs up
};

class FakeSourceOps
{
public:
    // Adds the handlers to `model`; what was in the model now counts as saved.
    explicit FakeSourceOps(FakeBoardModel model, FakeSourceOptions options = {});

    void set_created_number(std::optional<int> number);
    void set_storage_available(bool available);
    // Restarts and factory resets answered so far.
    int restarts() const;
    // The USB identifiers stored for the next restart, as vendor and product.
    std::optional<std::pair<int, int>> stored_usb_id() const;
    FakeBoardState saved() const;
    const QByteArray& firmware() const;

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
};

}  // namespace ostravel::test
