/*
 * Checks how serial ports are told apart, put in order and read from a file. Hand-built port
 * descriptions go through the classifying, ranking and text-comparing functions, mostly as rows of
 * a table with the expected result beside each. Other cases write port lists to temporary files
 * and compare what comes back, including malformed lists and fields that are absent. The listing
 * case relies on the lifetime of its port-list helper: while that object exists the listing
 * follows its file, and afterwards the environment variable must be gone.
 */
#include "ostravel/supervision/discovery.h"

#include "support/metatypes.h"
#include "support/port_list_file.h"

#include <QtTest>

using namespace ostravel;

namespace {

using Text = std::optional<QString>;
using Number = std::optional<int>;

// The numbers have no default, so each case must say whether they are present. An argument of {}
// means absent, while "" is a text that is present but empty; several cases depend on that
// difference.
PortDescription port(const QString& device, Number vid, Number pid, Text product = {}, Text manufacturer = {},
                     Text description = {}, Text serial = {})
{
    PortDescription p;
    p.device = device;
    p.vid = vid;
    p.pid = pid;
    p.product = product;
    p.manufacturer = manufacturer;
    p.description = description;
    p.serial_number = serial;
    return p;
}

test::FakePortInfo named(const QString& device)
{
    test::FakePortInfo info;
    info.device = device;
    return info;
}

// Reduces a listing to its paths in order, so that one comparison checks both the order and the
// number of entries.
QStringList devices(const std::vector<PortDescription>& ports)
{
    QStringList out;
    for (const auto& p : ports)
        out << p.device;
    return out;
}

}  // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    // Qt runs the test of the same name once for each row added here.
    void classifies_data()
    {
        QTest::addColumn<PortDescription>("port");
        QTest::addColumn<bool>("usb");
        QTest::addColumn<bool>("dfu");
        QTest::addColumn<int>("tier");
        const Number none;
        QTest::newRow("default identity wins over texts")
            << port("a", 0x1915, 0x530A, "modem", "acme", "") << true << false << EXACT_MATCH;
        // Only the product number differs from the row above, by one, so the vendor alone must not
        // count as a match.
        QTest::newRow("default vendor, other product: by texts")
            << port("a", 0x1915, 0x530B, "modem") << true << false << UNKNOWN_PORT;
        QTest::newRow("default vendor, other product, named")
            << port("a", 0x1915, 0x530B, "Ostravel ZB310") << true << false << NAME_MATCH;
        QTest::newRow("product word in capitals") << port("a", 0x1234, 1, "OSTRAVEL") << true << false << NAME_MATCH;
        // The hint is found in the middle of a word; together with the capitals above, this needs
        // a substring search that ignores case.
        QTest::newRow("maker inside a longer word")
            << port("a", 0x1234, 1, {}, "XMarlQuestLabs") << true << false << NAME_MATCH;
        QTest::newRow("hint only in the description")
            << port("a", 0x1234, 1, {}, {}, "ostravel cdc") << true << false << NAME_MATCH;
        // Joining the texts directly would produce "ostravel" here, so each text has to be
        // searched by itself.
        QTest::newRow("hint spans two texts is not a hint")
            << port("a", 0x1234, 1, "ostra", "vel") << true << false << UNKNOWN_PORT;
        // The tier comes from the texts even without USB numbers, so neither result may be derived
        // from the other.
        QTest::newRow("not USB, yet named") << port("a", none, none, "Ostravel") << false << false << NAME_MATCH;
        // Zero is a number that is present; testing the value instead of its presence would
        // wrongly give "not USB".
        QTest::newRow("vendor 0 is USB") << port("a", 0, 0) << true << false << UNKNOWN_PORT;
        // A DFU identity leaves the tier alone: the texts still decide it, as this row and the
        // next show.
        QTest::newRow("DFU identity, plain texts") << port("a", 0x2FE3, 0x0100, "bootloader") << true << true
                                                   << UNKNOWN_PORT;
        QTest::newRow("DFU identity, named") << port("a", 0x2FE3, 0x0100, {}, "MarlQuest") << true << true
                                             << NAME_MATCH;
        QTest::newRow("DFU vendor without product") << port("a", 0x2FE3, none) << true << false << UNKNOWN_PORT;
        QTest::newRow("all texts empty or absent") << port("a", 1, 2, "", {}, "") << true << false << UNKNOWN_PORT;
    }
    void classifies()
    {
        QFETCH(PortDescription, port);
        QFETCH(bool, usb);
        QFETCH(bool, dfu);
        QFETCH(int, tier);
        QCOMPARE(is_usb_port(port), usb);
        QCOMPARE(is_dfu_port(port), dfu);
        QCOMPARE(port_tier(port), tier);
    }

    void ranks_by_tier_then_device()
    {
        // B and C are exact matches, both A ports match by name and D is unknown. C has an empty
        // serial number and the two A ports share one, for the serial check below.
        const std::vector<PortDescription> ports{
            port("B", 0x1915, 0x530A, {}, {}, {}, "s1"), port("A", 7, 7, "ostravel", {}, {}, "s2"),
            port("D", 7, 7, "modem", {}, {}, "s3"), port("C", 0x1915, 0x530A, {}, {}, {}, ""),
            port("A", 7, 7, "marlquest", {}, {}, "s2")};
        QCOMPARE(devices(rank_ports(ports)), QStringList({"B", "C", "A", "A", "D"}));
        // Equal pairs keep their given order.
        QCOMPARE(rank_ports(ports)[3].product, Text("marlquest"));
        // D, the one port of unknown tier, is dropped; the order is otherwise that of the ranking.
        QCOMPARE(devices(candidate_ports(ports)), QStringList({"B", "C", "A", "A"}));
        // C's empty serial and D's "s3" are left out, but the repeated "s2" stays twice:
        // duplicates are not merged.
        QCOMPARE(board_serials(ports), std::vector<QString>({"s1", "s2", "s2"}));
    }

    void orders_texts_by_code_point_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("less");
        // In UTF-16 this is the pair D83D DE00, whose first unit is below FF21 although the code
        // point 1F600 is above it. U+D7FF, just under the surrogate range, comes first either way.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("plain") << "/dev/a" << "/dev/b" << true;
        // Equal texts must give false in both directions, because sorting needs a strict order.
        QTest::newRow("equal") << "/dev/a" << "/dev/a" << false;
        QTest::newRow("prefix first") << "/dev/a" << "/dev/a1" << true;
        QTest::newRow("longer after") << "/dev/a1" << "/dev/a" << false;
        QTest::newRow("beyond the BMP after U+FF21") << emoji << QString(QChar(0xFF21)) << false;
        QTest::newRow("U+FF21 before beyond the BMP") << QString(QChar(0xFF21)) << emoji << true;
        QTest::newRow("U+D7FF before beyond the BMP") << QString(QChar(0xD7FF)) << emoji << true;
        QTest::newRow("empty first") << "" << "a" << true;
    }
    void orders_texts_by_code_point()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, less);
        QCOMPARE(code_point_less(a, b), less);
    }

    void ranks_device_paths_by_code_point()
    {
        // U+FF21 sorts after U+1F600 in UTF-16 units but before it in code points.
        const QString wide = QString::fromUcs4(U"\U0001F600");
        // Both ports have the same tier, so the path alone decides, and they are given in the
        // wrong order so that an unsorted result fails.
        const std::vector<PortDescription> ports{port(wide, 1, 1), port(QString(QChar(0xFF21)), 1, 1)};
        QCOMPARE(devices(rank_ports(ports)), QStringList({QString(QChar(0xFF21)), wide}));
    }

    void empty_listing()
    {
        QVERIFY(rank_ports({}).empty());
        QVERIFY(candidate_ports({}).empty());
        QVERIFY(board_serials({}).empty());
    }

    void reads_the_port_list_file_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("devices");
        // 6421 is 0x1915 and 21258 is 0x530A. The second entry shows that the device is the only
        // field an entry must have.
        QTest::newRow("two ports") << QByteArray(R"([{"device": "/dev/a", "vid": 6421, "pid": 21258,
            "serial": "S", "manufacturer": null, "product": "P", "description": ""}, {"device": "/dev/b"}])")
                                   << QStringList({"/dev/a", "/dev/b"});
        QTest::newRow("empty array") << QByteArray("[]") << QStringList();
        QTest::newRow("not JSON") << QByteArray("[{") << QStringList();
        QTest::newRow("an object, not an array") << QByteArray(R"({"device": "/dev/a"})") << QStringList();
        // The first entry is valid, yet nothing is expected back: one bad entry rejects the whole
        // list.
        QTest::newRow("entry without device") << QByteArray(R"([{"device": "/dev/a"}, {"vid": 1}])") << QStringList();
        QTest::newRow("text vid") << QByteArray(R"([{"device": "/dev/a", "vid": "1915"}])") << QStringList();
        // 65535 is the largest 16-bit number, so this is the first value beyond the range.
        QTest::newRow("vid out of range") << QByteArray(R"([{"device": "/dev/a", "vid": 65536}])") << QStringList();
        QTest::newRow("fractional pid") << QByteArray(R"([{"device": "/dev/a", "pid": 1.5}])") << QStringList();
        QTest::newRow("numeric serial") << QByteArray(R"([{"device": "/dev/a", "serial": 12}])") << QStringList();
    }
    void reads_the_port_list_file()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, devices);
        QTemporaryDir dir;
        QFile file(dir.filePath("ports.json"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(json);
        // Closing flushes the buffered bytes; the reader opens the file by name and could
        // otherwise find it incomplete.
        file.close();
        // The fetched variable hides the helper function of the same name, hence the leading "::".
        QCOMPARE(::devices(read_port_list(file.fileName())), devices);
    }

    void keeps_absent_apart_from_empty_and_zero()
    {
        test::PortListFile list;
        // Vendor 0 and the empty product and serial are present values, while the description is
        // absent; the file must carry both kinds through unchanged.
        const PortDescription full = port("/dev/a", 0, 0x530A, "", "Ostravel", {}, "");
        const PortDescription bare = port("/dev/b", {}, {});
        test::FakePortInfo full_entry{"/dev/a", 0, 0x530A, "", "Ostravel", "", {}};
        test::FakePortInfo bare_entry{"/dev/b", {}, {}, {}, {}, {}, {}};
        QVERIFY(list.write({full_entry, bare_entry}));
        const auto ports = read_port_list(list.path());
        QCOMPARE(ports.size(), size_t(2));
        QCOMPARE(ports[0], full);
        QCOMPARE(ports[1], bare);
        QVERIFY(ports[0] != bare);
    }

    void listing_follows_the_file_afresh()
    {
        {
            // The inner block ends this object's life before the environment variable is checked
            // below.
            test::PortListFile list;
            QVERIFY(list_ports().empty());
            QVERIFY(list.write({named("/dev/one")}));
            QCOMPARE(devices(list_ports()), QStringList({"/dev/one"}));
            // The listing keeps the order of the file, with "two" ahead of "one"; it does not
            // rank.
            QVERIFY(list.write({named("/dev/two"), named("/dev/one")}));
            QCOMPARE(devices(list_ports()), QStringList({"/dev/two", "/dev/one"}));
            // With the file gone the result is an empty listing, not the machine's own ports.
            QVERIFY(QFile::remove(list.path()));
            QVERIFY(list_ports().empty());
        }
        QVERIFY(!qEnvironmentVariableIsSet(PORT_LIST_VARIABLE));
    }

    void system_listing_has_paths()
    {
        // Whatever this machine has: every entry names a device and nothing is empty-but-present.
        for (const auto& p : list_system_ports()) {
            QVERIFY(!p.device.isEmpty());
            // An absent serial number passes; one that is present but empty fails. A machine
            // without ports passes without entering the loop.
            QVERIFY(!p.serial_number || !p.serial_number->isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
