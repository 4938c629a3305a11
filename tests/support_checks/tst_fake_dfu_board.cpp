// The fake board that goes through an update: what it lists in each phase, and which version it
// reports when it comes back.

#include "ostravel/supervision/discovery.h"
#include "ostravel/dfu/uploader.h"
#include "support/board_rig.h"
#include "support/fake_dfu_board.h"
#include "support/waiting.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Upper bound for each single wait, not for a whole test; a wait ends as soon as its condition
// holds.
constexpr int WAIT_MS = 5000;

// The version the board on `device` reports, asked through a worker of `rig`.
QString version_on(BoardRig& rig, const QString& device)
{
    const auto worker = rig.adopt(at::BoardWorker::open(device));
    const at::CommandFuture answer = worker->submit("AT+CGMR", 2.0);
    // A timeout and a failed command both give an empty string, which the caller's comparison then
    // reports as a wrong version.
    if (!wait_until([&] { return answer.done(); }, WAIT_MS) || !answer.value())
        return QString();
    // The line is returned unparsed, prefix and quotes included; value(0) gives an empty string if
    // the answer had no lines.
    return answer.value()->lines.value(0);
}

}  // namespace

class TestFakeDfuBoard : public QObject
{
    Q_OBJECT
private slots:
    void asked_into_dfu_mode_it_swaps_its_port_for_a_bootloader()
    {
        PortListFile file;
        LivePortList ports(file);
        FakeDfuBoard board(ports);
        QVERIFY2(board.is_open(), qPrintable(board.error()));
        BoardRig rig;
        QCOMPARE(read_port_list(file.path()).size(), size_t(1));
        QCOMPARE(read_port_list(file.path())[0].device, board.normal().device());

        const auto worker = rig.adopt(at::BoardWorker::open(board.normal().device()));
        const at::CommandFuture answer = worker->submit("AT+DFU", 2.0);
        QVERIFY(wait_until([&] { return answer.done(); }, WAIT_MS));
        QVERIFY(answer.value() && answer.value()->ok());
        // The OK to AT+DFU arrives over the normal port, and the change of port comes as a
        // separate step, so the phase has to be awaited before the list is read.
        QVERIFY(board.wait_for_phase(FakeDfuBoard::Phase::Dfu, WAIT_MS));
        const auto listed = read_port_list(file.path());
        // Still exactly one entry: the bootloader's port replaces the normal one and is not listed
        // beside it.
        QCOMPARE(listed.size(), size_t(1));
        QCOMPARE(listed[0].device, board.dfu_device());
        QVERIFY(is_dfu_port(listed[0]));
        // The serial number stays the same in all phases; it is what links the ports to one board.
        QCOMPARE(listed[0].serial_number, std::optional<QString>(board.serial()));

        // Replugged before any image arrived: back on a normal port with the old version.
        board.replug();
        QVERIFY(board.wait_for_phase(FakeDfuBoard::Phase::Returned, WAIT_MS));
        const auto back = read_port_list(file.path());
        QCOMPARE(back.size(), size_t(1));
        QCOMPARE(back[0].device, board.returned().device());
        QCOMPARE(port_tier(back[0]), EXACT_MATCH);
        QCOMPARE(back[0].serial_number, std::optional<QString>(board.serial()));
        // No image was written, so the version is still 1.3.0; the test below ends with 1.4.0.
        QCOMPARE(version_on(rig, board.returned().device()), QString("+CGMR: \"1.3.0\""));
    }

    void with_both_images_whole_it_comes_back_by_itself_with_the_new_version()
    {
        PortListFile file;
        LivePortList ports(file);
        DfuBoardPlan plan;
        // Starting in the bootloader skips the AT+DFU step, which the test above covers.
        plan.starts_in_dfu = true;
        FakeDfuBoard board(ports, plan);
        BoardRig rig;
        QCOMPARE(board.phase(), FakeDfuBoard::Phase::Dfu);
        QVERIFY(is_dfu_port(read_port_list(file.path()).at(0)));
        // The two images differ in length and content, so one stored in the other's place would
        // fail the comparisons below.
        const QByteArray app(40000, 'a');
        const QByteArray net(30000, 'n');
        const auto first = dfu::Upload::start(board.dfu_device(), app, dfu::APP_CORE_IMAGE);
        // An error ends this wait too, so a failed upload does not use up the full time.
        QVERIFY(wait_until([&] { return first->done() || first->error(); }, WAIT_MS));
        QCOMPARE(board.phase(), FakeDfuBoard::Phase::Dfu);  // one image is not enough
        const auto second = dfu::Upload::start(board.dfu_device(), net, dfu::NET_CORE_IMAGE);
        // Waits for the board's return and not for the upload, then requires that the upload was
        // finished by that time.
        QVERIFY(board.wait_for_phase(FakeDfuBoard::Phase::Returned, WAIT_MS));
        QVERIFY(second->done());
        QCOMPARE(board.image(dfu::APP_CORE_IMAGE), app);
        QCOMPARE(board.image(dfu::NET_CORE_IMAGE), net);
        QVERIFY(board.image_verified(dfu::NET_CORE_IMAGE));
        QCOMPARE(version_on(rig, board.returned().device()), QString("+CGMR: \"1.4.0\""));
    }
};

QTEST_GUILESS_MAIN(TestFakeDfuBoard)
#include "tst_fake_dfu_board.moc"
