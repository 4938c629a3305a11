#pragma once
// A fake board that goes through a whole firmware update on pseudo-terminals, as the program
// sees it through its port listing (a LivePortList) and its real serial-port code:
//   1. normal mode: a FakeBoard answering AT commands, listed with the default identity;
//   2. asked "AT+DFU", it answers OK and hangs up; its normal-mode port leaves the listing and a
//      DFU-mode port (0x2FE3:0x0100, the same serial number) appears, served by an SMP server
//      that behaves as a bootloader's serial recovery (FakeSmpPort, with its settings and faults);
//   3. once both images are written whole (or when replugged), it leaves DFU mode: the DFU-mode
//      port hangs up and leaves the listing, and the board is back on a normal-mode port of its
//      own, reporting the new firmware version if both images arrived, else the old one.
// A plan injects the faults of the update around the uploads. The board runs on threads of its
// own; tests wait on its phase with a deadline.

#include "support/board_reply.h"
#include "support/fake_board.h"
#include "support/fake_smp_port.h"
#include "support/live_port_list.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ostravel::test {

struct DfuBoardPlan
{
    QByteArray firmware = "1.3.0";      // reported before the update
    QByteArray new_firmware = "1.4.0";  // reported once both images arrived whole
    // The board's answer to "AT+DFU"; it leaves normal mode once this reply has hung up.
    Reply dfu_answer = Reply::ok().then_hang_up();
    // Starts in DFU mode, as a board whose button was held while it was plugged in.
    bool starts_in_dfu = false;
    // False: the board leaves normal mode and no DFU-mode port ever appears.
    bool shows_dfu_port = true;
    // The DFU-mode port carries the board's serial number.
    bool dfu_serial = true;
    // The DFU-mode port is listed under this path instead of its own (a port that cannot open).
    std::optional<QString> dfu_listed_as;
    // Other ports that appear in the same listing as the DFU-mode port.
    std::vector<FakePortInfo> appearing_with_dfu;
    SmpBoardSettings smp;
    SmpFaultPlan fault;
    // How long after both images arrived whole the board leaves DFU mode by itself; absent: it
    // waits until replug().
    std::optional<int> leaves_dfu_after_ms = 300;
    // False: once it leaves DFU mode the board never comes back.
    bool comes_back = true;
};

class FakeDfuBoard
{
public:
    enum class Phase { Normal, Dfu, Returned, Gone };

    // `ports` must outlive the board, which lists and unlists itself there.
    explicit FakeDfuBoard(LivePortList& ports, DfuBoardPlan plan = {});
    ~FakeDfuBoard();
    FakeDfuBoard(const FakeDfuBoard&) = delete;
    FakeDfuBoard& operator=(const FakeDfuBoard&) = delete;

    // Every pseudo-terminal opened; error() says why not.
    bool is_open() const;
    QString error() const;

    QString serial() const;
    // The board before the update, and the board back in normal mode after it.
    FakeBoard& normal();
    FakeBoard& returned();
    // The path of the DFU-mode port as listed.
    QString dfu_device() const;

    Phase phase() const;
    bool wait_for_phase(Phase phase, int timeout_ms) const;
    // Unplugs the board and plugs it back in: it leaves DFU mode now.
    void replug();

    // In DFU mode, the board holds back an answer (SmpFault::Held, HeldQuery).
    bool holding() const;
    // Lets the held answer go, to whoever has the port open then, or to nobody; true once it is
    // written (see FakeSmpPort::release).
    bool release(int timeout_ms);
    // Bytes on the DFU-mode port that no program has read.
    int unread_on_dfu_port() const;
    // Upload requests (writes) the board has been sent in DFU mode so far, over both images.
    int writes() const;

    // What the board in DFU mode received of image `number`, and whether it was whole and hashed
    // to the SHA-256 sent. Kept after the board left DFU mode.
    QByteArray image(int number) const;
    bool image_verified(int number) const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace ostravel::test
