// The check of a listener's settings before its start: the target (typed or picked), the
// passphrase against the firmware, and the side and language once the board's are read.
#include "ostravel/control/sink_validation.h"
#include "ostravel/status/record.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

const int NO_SIDE = -99;

std::optional<QString> given(const QString& text)
{
    return text == "-" ? std::nullopt : std::optional<QString>(text);
}

// The board's sink settings as the status poller may have left them.
BoardStatus status_of(const QString& kind)
{
    BoardStatus s;
    if (kind == "read" || kind == "side only") {
        s.sink_location = value("Left");
        if (kind == "read")
            s.sink_language = value("");
    }
    if (kind == "language refused") {
        s.sink_location = value("Left");
        s.sink_language = failed(Reading{});
    }
    s.sink_config_floored = kind == "floored";
    return s;
}

const QString ENC_12_110 = "this broadcast is encrypted, and broadcast encryption needs firmware 1.2, and this board "
                           "reports 1.1.0";
const QString ENC_12_NONE = "this broadcast is encrypted, and broadcast encryption needs firmware 1.2, and this board "
                            "reports unreadable";
const QString PASS_12_110 = "joining with a passphrase is unavailable: broadcast encryption needs firmware 1.2, and "
                            "this board reports 1.1.0";
const QString PASS_12_NONE = "joining with a passphrase is unavailable: broadcast encryption needs firmware 1.2, and "
                             "this board reports unreadable";
const QString BEING_READ = "the sink's side and language are still being read";

}  // namespace

class TestSinkValidation : public QObject
{
    Q_OBJECT
private slots:
    void checks_a_configuration_data()
    {
        QTest::addColumn<QString>("typed");     // "-": no name typed
        QTest::addColumn<QString>("name");      // of the picked broadcast; "-": none picked
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("code");      // "-": none
        QTest::addColumn<int>("side");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("firmware");  // "-": none
        QTest::addColumn<QString>("status");    // "none", "read", "side only", "language refused", "floored"
        QTest::addColumn<QString>("problem");   // "-": none
        const QString r = "read";
        // Targets.
        QTest::newRow("picked, all read") << "-" << "Hall A" << "1A2B3C" << false << "-" << 1 << "eng" << "1.3.0" << r << "-";
        QTest::newRow("typed wins over picked")
            << "Hal" << "Hall A" << "1A2B3C" << false << "-" << 1 << "eng" << "1.3.0" << r
            << "the name must be at least 4 characters";
        QTest::newRow("nothing picked, 1.2.1")
            << "-" << "-" << "" << false << "-" << NO_SIDE << "" << "1.2.1" << r << "select a broadcast in the list first";
        const QString select_or_type = "select a broadcast in the list, or type its name";
        QTest::newRow("nothing picked, 1.2.2") << "-" << "-" << "" << false << "-" << NO_SIDE << "" << "1.2.2" << r << select_or_type;
        QTest::newRow("nothing picked, no firmware") << "-" << "-" << "" << false << "-" << NO_SIDE << "" << "-" << r << select_or_type;
        QTest::newRow("nothing picked, no version") << "-" << "-" << "" << false << "-" << NO_SIDE << "" << "beta" << r << select_or_type;
        // Settings.
        QTest::newRow("no status on current firmware")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.3.0" << "none" << BEING_READ;
        QTest::newRow("no status on 1.2.1 passes")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.2.1" << "none" << "-";
        QTest::newRow("language still being read")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.3.0" << "side only" << BEING_READ;
        QTest::newRow("a refused read counts as read")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.3.0" << "language refused" << "-";
        QTest::newRow("floored firmware is never being read")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.3.0" << "floored" << "-";
        QTest::newRow("a bad target comes before the reads")
            << "-" << "Hall A" << "1A2B3Z" << false << "-" << NO_SIDE << "" << "1.3.0" << "none"
            << "the scan reported an identifier this application cannot send, so this broadcast cannot be joined";
        for (int side : {3, -1})
            QTest::addRow("side %d", side) << "-" << "Hall A" << "1A2B3C" << false << "-" << side << "" << "1.3.0" << r
                                           << "that side does not exist";
        for (int side : {0, 1, 2, NO_SIDE})
            QTest::addRow("side %d passes", side) << "-" << "Hall A" << "1A2B3C" << false << "-" << side << "" << "1.3.0" << r << "-";
        QTest::newRow("side 3 on 1.2.1 is not checked")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << 3 << "" << "1.2.1" << r << "-";
        const QString shape = "the language must be three lowercase letters, like eng";
        for (const char* language : {"ENG", "en", " eng"})
            QTest::addRow("language '%s'", language) << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << language
                                                     << "1.3.0" << r << shape;
        // A picked broadcast.
        QTest::newRow("quote in a name started by identifier")
            << "-" << "Hall \"A\"" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.2.2" << r << "-";
        QTest::newRow("quote in a name started by name")
            << "-" << "Hall \"A\"" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.2.1" << r
            << "this broadcast's name contains a double quote, so the board cannot join it";
        QTest::newRow("accented name started by name")
            << "-" << "Hall \u00e9" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.2.1" << r
            << "this broadcast's name has characters outside plain ASCII, so the board cannot join it";
        QTest::newRow("control character in a name started by name")
            << "-" << "Hall\x7f" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.2.1" << r
            << "this broadcast's name contains a control character, so the board cannot join it";
        const QString unsendable = "the scan reported an identifier this application cannot send, so this broadcast "
                                   "cannot be joined";
        for (const char* id : {"1A2B3C4", "0x1A", ""})
            QTest::addRow("identifier '%s'", id) << "-" << "Hall A" << id << false << "-" << NO_SIDE << "" << "1.3.0" << r << unsendable;
        QTest::newRow("identifier with blanks at its ends")
            << "-" << "Hall A" << " 1a2b " << false << "-" << NO_SIDE << "" << "1.3.0" << r << "-";
        QTest::newRow("clear, no passphrase field")
            << "-" << "Hall A" << "1A2B3C" << false << "-" << NO_SIDE << "" << "1.3.0" << r << "-";
        QTest::newRow("clear, passphrase left empty")
            << "-" << "Hall A" << "1A2B3C" << false << "" << NO_SIDE << "" << "1.3.0" << r << "no passphrase was given";
        const QString no_passphrase = "this broadcast is encrypted and no passphrase was given";
        QTest::newRow("encrypted, no field") << "-" << "Hall A" << "1A2B3C" << true << "-" << NO_SIDE << "" << "1.3.0" << r << no_passphrase;
        QTest::newRow("encrypted, left empty") << "-" << "Hall A" << "1A2B3C" << true << "" << NO_SIDE << "" << "1.3.0" << r << no_passphrase;
        QTest::newRow("clear, empty, no firmware")
            << "-" << "Hall A" << "1A2B3C" << false << "" << NO_SIDE << "" << "-" << r << PASS_12_NONE;
        QTest::newRow("encrypted on 1.1.0") << "-" << "Hall A" << "1A2B3C" << true << "-" << NO_SIDE << "" << "1.1.0" << r << ENC_12_110;
        QTest::newRow("encrypted, no firmware, good passphrase")
            << "-" << "Hall A" << "1A2B3C" << true << "goodpass" << NO_SIDE << "" << "-" << r << ENC_12_NONE;
        QTest::newRow("clear with a passphrase on 1.1.0")
            << "-" << "Hall A" << "1A2B3C" << false << "goodpass" << NO_SIDE << "" << "1.1.0" << r << PASS_12_110;
        QTest::newRow("passphrase of 3")
            << "-" << "Hall A" << "1A2B3C" << true << "abc" << NO_SIDE << "" << "1.3.0" << r
            << "the passphrase must be at least 4 characters";
        QTest::newRow("passphrase of 17")
            << "-" << "Hall A" << "1A2B3C" << true << QString(17, 'a') << NO_SIDE << "" << "1.3.0" << r
            << "the passphrase must be at most 16 characters";
        QTest::newRow("passphrase of 12 on 1.2.0")
            << "-" << "Hall A" << "1A2B3C" << true << QString(12, 'a') << NO_SIDE << "" << "1.2.0" << r
            << "the passphrase must be exactly 16 characters, the one length this board's firmware (1.2.0) accepts";
        QTest::newRow("good passphrase") << "-" << "Hall A" << "1A2B3C" << true << "goodpass" << NO_SIDE << "" << "1.3.0" << r << "-";
        // A typed name.
        QTest::newRow("typed of 4") << "Hall" << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r << "-";
        QTest::newRow("typed of four spaces") << "    " << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r << "-";
        QTest::newRow("typed empty") << "" << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r
                                     << "the name must be at least 4 characters";
        QTest::newRow("typed of 128") << QString(128, 'n') << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r << "-";
        QTest::newRow("typed of 129") << QString(129, 'n') << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r
                                      << "the name must be at most 128 characters";
        QTest::newRow("typed accented and short")
            << "H\u00e9" << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r
            << "the name has characters outside plain ASCII, so the board cannot be sent it";
        QTest::newRow("typed with a quote") << "Ha\"ll" << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r
                                            << "the name contains a double quote, so the board cannot be sent it";
        QTest::newRow("typed with a tab") << "Ha\tll" << "-" << "" << false << "-" << NO_SIDE << "" << "1.3.0" << r
                                          << "the name contains a control character, so the board cannot be sent it";
        const QString typed_floor = "starting a sink on a typed name needs firmware 1.3, and this board reports 1.2.1";
        QTest::newRow("typed on 1.2.1") << "Hall" << "-" << "" << false << "-" << NO_SIDE << "" << "1.2.1" << r << typed_floor;
        QTest::newRow("bad typed on 1.2.1") << "H\"" << "-" << "" << false << "-" << NO_SIDE << "" << "1.2.1" << r << typed_floor;
        for (const char* firmware : {"1.2.2", "1.3.0", "-"})
            QTest::addRow("typed, empty passphrase, %s", firmware)
                << "Hall" << "-" << "" << false << "" << NO_SIDE << "" << firmware << r << "-";
        QTest::newRow("typed, passphrase, no firmware")
            << "Hall" << "-" << "" << false << "goodpass" << NO_SIDE << "" << "-" << r << PASS_12_NONE;
        QTest::newRow("typed, short passphrase")
            << "Hall" << "-" << "" << false << "abc" << NO_SIDE << "" << "1.3.0" << r
            << "the passphrase must be at least 4 characters";
    }
    void checks_a_configuration()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        QFETCH(QString, id);
        QFETCH(bool, encrypted);
        QFETCH(QString, code);
        QFETCH(int, side);
        QFETCH(QString, language);
        QFETCH(QString, firmware);
        QFETCH(QString, status);
        QFETCH(QString, problem);
        SinkConfig config(name == "-" ? std::nullopt : std::optional<Broadcast>(Broadcast(name, id, encrypted)));
        config.name = given(typed);
        config.code = given(code);
        config.location = side == NO_SIDE ? std::nullopt : std::optional<int>(side);
        config.language = language;
        const BoardStatus board = status_of(status);
        const auto found = describe_sink_problem(config, given(firmware), status == "none" ? nullptr : &board);
        QCOMPARE(found.value_or("-"), problem);
    }

    void a_picked_broadcast_needs_no_passphrase_by_default()
    {
        QCOMPARE(describe_join_problem(Broadcast("Hall A", "1A2B3C"), QString("1.3.0")), std::nullopt);
        QCOMPARE(describe_join_problem(Broadcast("Hall A", "1A2B3C", true), QString("1.3.0")),
                 std::optional<QString>("this broadcast is encrypted and no passphrase was given"));
    }
};

QTEST_GUILESS_MAIN(TestSinkValidation)
#include "tst_sink_validation.moc"
