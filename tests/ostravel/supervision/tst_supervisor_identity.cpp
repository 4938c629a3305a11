/*
 * Checks how the supervisor names a board, reads its firmware version and explains a port that
 * would not open. Two pure functions, identity_key() and parse_cgmr(), are tested directly on
 * tables of input, and the keys are checked again through a SupervisorRig that adopts the port.
 * The failures to open are forced through the rig's fake workers: a refusal ends up as an
 * "unavailable" record and is tried again on the next tick, while an unexpected exception leaves
 * the tick.
 */
#include "support/metatypes.h"
#include "support/supervisor_rig.h"

#include <QtTest>

#include <stdexcept>
#include <system_error>

using namespace ostravel;
using ostravel::test::SupervisorRig;

namespace {

const QString A = QStringLiteral("/dev/ttyACM0");
const QString B = QStringLiteral("/dev/ttyACM1");

}  // namespace

// Who a port is: its board key, the firmware it reports, and why it would not open.
class TestSupervisorIdentity : public QObject
{
    Q_OBJECT
private slots:
    void open_failures_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("permission");
        QTest::addColumn<QString>("detail");
        // The one explanation for a port that is in use or forbidden. The rows below reach it by
        // the permission flag or by words in the message.
        const QString held = "the port is already open in another application (an earlier copy of this tool, or a "
                             "serial terminal) \u2014 or you lack permission to open it";
        QTest::newRow("busy") << "Device or resource busy" << false << "Device or resource busy";
        // An empty message would leave the user without a reason, so the name of the error takes
        // its place.
        QTest::newRow("no message") << "" << false << "PortOpenError";
        QTest::newRow("permission flag") << "could not open" << true << held;
        // The flag is not set here; the words alone are enough to count as a lack of permission.
        QTest::newRow("permission in the words") << "Permission denied" << false << held;
        QTest::newRow("access is denied") << "Access is denied." << false << held;
    }
    void open_failures()
    {
        QFETCH(QString, message);
        QFETCH(bool, permission);
        QFETCH(QString, detail);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        rig.workers.refuse(A, message, permission);
        rig.tick();
        // The log quotes the message as it came, while the record's detail holds the explanation
        // made from it.
        QCOMPARE(rig.take_lines(), QStringList({"tick: ports=['/dev/ttyACM0'] rejected={} probes=[]",
                                                "  open /dev/ttyACM0 FAILED: " + message}));
        QCOMPARE(rig.state("S"), QString("unavailable"));
        QCOMPARE(rig.board("S")->detail, std::optional<QString>(detail));
        rig.tick();
        // The clock has not moved between the two ticks: a port that would not open is tried again
        // on the next tick, without the waiting time a silent port gets.
        QCOMPARE(rig.workers.attempts, QStringList({A, A}));
        rig.workers.accept(A);
        rig.tick();
        QCOMPARE(rig.state("S"), QString("identifying"));
        // The reason must go once the port opens, or the record would show an old failure next to
        // "identifying".
        QVERIFY(!rig.board("S")->detail);
    }

    void operating_system_refusals_are_open_failures_data()
    {
        // The error code travels as a plain int and is turned back into std::errc where it is
        // thrown.
        QTest::addColumn<int>("error");
        QTest::addColumn<bool>("held");
        QTest::newRow("access denied") << int(std::errc::permission_denied) << true;
        QTest::newRow("not permitted") << int(std::errc::operation_not_permitted) << true;
        QTest::newRow("no such device") << int(std::errc::no_such_device) << false;
    }
    void operating_system_refusals_are_open_failures()
    {
        QFETCH(int, error);
        QFETCH(bool, held);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S")};
        // Throws the system error from within the open itself, in place of a refusal by the fake
        // workers. It must end in the same "unavailable" record.
        rig.workers.before_open = [&](const QString&) {
            throw std::system_error(std::make_error_code(std::errc(error)));
        };
        rig.tick();
        QCOMPARE(rig.state("S"), QString("unavailable"));
        // Both permission codes give the explanation of a port in use; a missing device does not.
        QCOMPARE(rig.board("S")->detail->startsWith("the port is already open in another application"), held);
    }

    void any_other_failure_to_open_ends_the_tick()
    {
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, "S"), test::exact_port(B, "T")};
        // A comes first by path and opens normally, so the tick has already done some work when
        // B's opener throws.
        rig.workers.before_open = [](const QString& device) {
            if (device == B)
                throw std::logic_error("broken opener");
        };
        QVERIFY_THROWS_EXCEPTION(std::logic_error, rig.tick());
        // What the tick did before stays, and its lines are written.
        QCOMPARE(rig.keys(), QStringList{"S"});
        QCOMPARE(rig.take_lines(), QStringList({"tick: ports=['/dev/ttyACM0', '/dev/ttyACM1'] rejected={} probes=[]",
                                                "  probing /dev/ttyACM0 (tier 0, key S)"}));
        rig.workers.before_open = {};
        rig.tick();
        // S keeps its probe and T now gets its own, so the tick that was cut short did not block
        // the later one.
        QCOMPARE(rig.keys(), QStringList({"S", "T"}));
    }

    void board_keys_data()
    {
        QTest::addColumn<std::optional<QString>>("serial");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("stable");
        // The blanks are part of the key: a serial number is not trimmed.
        QTest::newRow("serial number") << std::optional<QString>(" SN 1") << " SN 1" << true;
        QTest::newRow("no serial number") << std::optional<QString>() << "port:/dev/ttyACM0" << false;
        QTest::newRow("empty serial number") << std::optional<QString>("") << "port:/dev/ttyACM0" << false;
        // Keys beginning with "port:" belong to ports without a serial number. A serial number of
        // that form gets "serial:" in front, so that it cannot be mistaken for one.
        QTest::newRow("serial number that looks like a path key")
            << std::optional<QString>("port:/dev/ttyACM0") << "serial:port:/dev/ttyACM0" << true;
        // The prefix itself has to be escaped as well. Otherwise the serial numbers "port:x" and
        // "serial:port:x" would both give the key "serial:port:x".
        QTest::newRow("serial number that looks like an escaped one")
            << std::optional<QString>("serial:x") << "serial:serial:x" << true;
    }
    void board_keys()
    {
        QFETCH(std::optional<QString>, serial);
        QFETCH(QString, key);
        QFETCH(bool, stable);
        const BoardKey identity = identity_key(test::exact_port(A, serial));
        QCOMPARE(identity.key, key);
        QCOMPARE(identity.stable, stable);
        SupervisorRig rig;
        rig.ports = {test::exact_port(A, serial)};
        rig.adopt(A);
        const auto board = rig.board(key);
        QVERIFY(board);
        QCOMPARE(board->stable_identity, stable);
        // A port without a usable serial number leaves the record's serial unset, also when the
        // port reported an empty string.
        QCOMPARE(board->serial, stable ? serial : std::nullopt);
    }

    void serial_like_a_path_key_is_another_board()
    {
        SupervisorRig rig;
        // Without the "serial:" prefix both ports would have the key "port:/dev/ttyACM0" and share
        // one record.
        rig.ports = {test::exact_port(A, std::nullopt), test::exact_port(B, "port:/dev/ttyACM0")};
        rig.adopt_listed();
        QCOMPARE(rig.keys(), QStringList({"port:/dev/ttyACM0", "serial:port:/dev/ttyACM0"}));
        QCOMPARE(rig.state("port:/dev/ttyACM0"), QString("connected"));
        QCOMPARE(rig.state("serial:port:/dev/ttyACM0"), QString("connected"));
        QCOMPARE(rig.board("serial:port:/dev/ttyACM0")->serial, std::optional<QString>("port:/dev/ttyACM0"));
    }

    void firmware_text_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("firmware");
        QTest::newRow("quoted") << QStringList{"+CGMR: \"1.2.3\""} << "1.2.3";
        // Quoted text is looked for first, so the result is "2.0" and not the text after the
        // colon, which would be x "2.0" y.
        QTest::newRow("quote wins over an earlier colon") << QStringList{"v: x \"2.0\" y"} << "2.0";
        // With nothing between the quotes the colon rule applies, and the quotes stay in the
        // result.
        QTest::newRow("empty quotes do not count") << QStringList{"+CGMR: \"\" 1.1"} << "\"\" 1.1";
        // The text is cut at the first colon alone; a later one belongs to the version. Blanks
        // around the result are removed.
        QTest::newRow("after the first colon") << QStringList{"+CGMR: 1.0.4 : b"} << "1.0.4 : b";
        QTest::newRow("neither") << QStringList{"  1.3.0  "} << "1.3.0";
        // The first line decides even when a later one has the better form.
        QTest::newRow("later lines never count") << QStringList{"fw", "+CGMR: \"9.9\""} << "fw";
    }
    void firmware_text()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, firmware);
        const FirmwareAnswer answer = parse_cgmr(lines);
        QCOMPARE(answer.firmware, firmware);
        // The detail keeps all lines unchanged, including those that the version was not taken
        // from.
        QCOMPARE(answer.detail, lines);
    }
};

QTEST_GUILESS_MAIN(TestSupervisorIdentity)
#include "tst_supervisor_identity.moc"
