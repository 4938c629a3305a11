// The check of a listener's settings before its start: the target (typed or picked), the
// passphrase against the firmware, and the side and language once the board's are read.
#include "ostravel/control/sink_validation.h"
#include "ostravel/status/record.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// The tables write a missing value as "-", which becomes nullopt here. An empty string stays an
// empty string, so "" and "-" remain different inputs.
std::optional<QString> given(const QString& text)
{
    return text == "-" ? std::nullopt : std::optional<QString>(text);
}

// The board's sink settings as the status poller may have left them.
BoardStatus status_of(const QString& kind)
{
    // Any kind not matched below, "none" included, leaves both settings unset. For "none" the test
    // passes a null pointer instead of this object.
    BoardStatus s;
    if (kind == "read" || kind == "side only") {
        s.sink_location = value("Left");
        // An empty language still counts as one that was read. The "side only" kind leaves the
        // field unset, which is what the check reports as still being read.
        if (kind == "read")
            s.sink_language = value("");
    }
    if (kind == "language refused") {
        s.sink_location = value("Left");
        s.sink_language = failed(Reading{});
    }
    // This kind sets the flag and leaves side and language unset, so a row using it passes on the
    // strength of the flag alone.
    s.sink_config_floored = kind == "floored";
    return s;
}

// The expected sentences end with the reported version, or with "unreadable" when the row gives no
// firmware.
const QString ENC_12_110 = "this broadcast is encrypted, and broadcast encryption needs firmware 1.2, and this board "
                           "reports 1.1.0";
const QString ENC_12_NONE = "this broadcast is encrypted, and broadcast encryption needs firmware 1.2, and this board "
                            "reports unreadable";
const QString PASS_12_110 = "joining with a passphrase is unavailable: broadcast encryption needs firmware 1.2, and "
                            "this board reports 1.1.0";
const QString PASS_12_NONE = "joining with a passphrase is unavailable: broadcast encryption needs firmware 1.2, and "
                             "this board reports unreadable";
const QString BEING_READ = "the sink's side and language are still being read";
const QString NO_PASSPHRASE = "this broadcast is encrypted and no passphrase was given";
const QString ID_UNSENDABLE = "the scan reported an identifier this application cannot send, so this broadcast cannot "
                              "be joined";

using Code = std::optional<QString>;

// The defaults form a target that passes on firmware 1.3.0 once the settings are read, so a row
// overrides just the part it tests. A code of nullopt means no passphrase field, while "" means a
// field left empty.
SinkConfig picked(const QString& name = "Hall A", const QString& id = "1A2B3C", bool encrypted = false,
                  Code code = std::nullopt)
{
    SinkConfig config(Broadcast(name, id, encrypted));
    config.code = std::move(code);
    return config;
}

SinkConfig encrypted(Code code)
{
    return picked("Hall A", "1A2B3C", true, std::move(code));
}

// Leaves the broadcast unset and sets the name, even to "". An empty typed name is reported as too
// short, whereas nothing_picked(), which leaves the name alone, is asked to select a broadcast.
SinkConfig typed(const QString& name, Code code = std::nullopt)
{
    SinkConfig config(std::nullopt);
    config.name = name;
    config.code = std::move(code);
    return config;
}

SinkConfig nothing_picked()
{
    return SinkConfig(std::nullopt);
}

// Takes the config by value, so the changes land on a copy and the helpers can be nested inside a
// row. A side of nullopt means none was chosen.
SinkConfig with(SinkConfig config, std::optional<int> side, const QString& language = "")
{
    config.location = side;
    config.language = language;
    return config;
}

}  // namespace

// Qt Test stores column values in QVariant, so the type must be declared before addColumn and
// QFETCH use it, and outside any namespace.
Q_DECLARE_METATYPE(ostravel::SinkConfig)

class TestSinkValidation : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs this with checks_a_configuration() by the _data suffix and runs that once for
    // each row. Values must be streamed in the order of the columns.
    void checks_a_configuration_data()
    {
        QTest::addColumn<SinkConfig>("config");
        QTest::addColumn<QString>("firmware");  // "-": none
        QTest::addColumn<QString>("status");    // "none", "read", "side only", "language refused", "floored"
        QTest::addColumn<QString>("problem");   // "-": none
        const QString r = "read";
        // Targets.
        QTest::newRow("picked, all read") << with(picked(), 1, "eng") << "1.3.0" << r << "-";
        // The picked broadcast is valid and "Hal" has three characters, so the length complaint
        // shows that the typed name is the one checked.
        SinkConfig both = with(picked(), 1, "eng");
        both.name = "Hal";
        QTest::newRow("typed wins over picked") << both << "1.3.0" << r << "the name must be at least 4 characters";
        QTest::newRow("nothing picked, 1.2.1")
            << nothing_picked() << "1.2.1" << r << "select a broadcast in the list first";
        // The advice to type a name appears from 1.2.2 on, and also when the version is missing or
        // cannot be parsed.
        for (const char* firmware : {"1.2.2", "-", "beta"})
            QTest::addRow("nothing picked, %s", firmware)
                << nothing_picked() << firmware << r << "select a broadcast in the list, or type its name";
        // Settings.
        QTest::newRow("no status on current firmware") << picked() << "1.3.0" << "none" << BEING_READ;
        // On 1.2.1 the missing status does not block the start, and side 3 further down passes
        // there too.
        QTest::newRow("no status on 1.2.1 passes") << picked() << "1.2.1" << "none" << "-";
        QTest::newRow("language still being read") << picked() << "1.3.0" << "side only" << BEING_READ;
        QTest::newRow("a refused read counts as read") << picked() << "1.3.0" << "language refused" << "-";
        QTest::newRow("floored firmware is never being read") << picked() << "1.3.0" << "floored" << "-";
        // The Z is not a hex digit. With no status either, two complaints are possible and the
        // target's comes first.
        QTest::newRow("a bad target comes before the reads")
            << picked("Hall A", "1A2B3Z") << "1.3.0" << "none" << ID_UNSENDABLE;
        for (int side : {3, -1})
            QTest::addRow("side %d", side) << with(picked(), side) << "1.3.0" << r << "that side does not exist";
        for (int side : {0, 1, 2})
            QTest::addRow("side %d passes", side) << with(picked(), side) << "1.3.0" << r << "-";
        QTest::newRow("side 3 on 1.2.1 is not checked") << with(picked(), 3) << "1.2.1" << r << "-";
        // Wrong case, wrong length and a leading blank. The language is not trimmed before it is
        // checked.
        for (const char* language : {"ENG", "en", " eng"})
            QTest::addRow("language '%s'", language) << with(picked(), std::nullopt, language) << "1.3.0" << r
                                                     << "the language must be three lowercase letters, like eng";
        // A picked broadcast.
        QTest::newRow("quote in a name started by identifier") << picked("Hall \"A\"") << "1.2.2" << r << "-";
        // The same name passes on 1.2.2 and fails on 1.2.1, where the board is given the name
        // rather than the identifier.
        QTest::newRow("quote in a name started by name")
            << picked("Hall \"A\"") << "1.2.1" << r
            << "this broadcast's name contains a double quote, so the board cannot join it";
        QTest::newRow("accented name started by name")
            << picked("Hall \u00e9") << "1.2.1" << r
            << "this broadcast's name has characters outside plain ASCII, so the board cannot join it";
        QTest::newRow("control character in a name started by name")
            << picked("Hall\x7f") << "1.2.1" << r
            << "this broadcast's name contains a control character, so the board cannot join it";
        // Seven digits, a 0x prefix and an empty identifier are all refused, while blanks at the
        // ends and lower case are accepted in the row below.
        for (const char* id : {"1A2B3C4", "0x1A", ""})
            QTest::addRow("identifier '%s'", id) << picked("Hall A", id) << "1.3.0" << r << ID_UNSENDABLE;
        QTest::newRow("identifier with blanks at its ends") << picked("Hall A", " 1a2b ") << "1.3.0" << r << "-";
        QTest::newRow("clear, no passphrase field") << picked() << "1.3.0" << r << "-";
        QTest::newRow("clear, passphrase left empty")
            << picked("Hall A", "1A2B3C", false, "") << "1.3.0" << r << "no passphrase was given";
        QTest::newRow("encrypted, no field") << encrypted(std::nullopt) << "1.3.0" << r << NO_PASSPHRASE;
        QTest::newRow("encrypted, left empty") << encrypted("") << "1.3.0" << r << NO_PASSPHRASE;
        // The firmware is judged before the passphrase. This empty one would otherwise give "no
        // passphrase was given", as it does on 1.3.0.
        QTest::newRow("clear, empty, no firmware") << picked("Hall A", "1A2B3C", false, "") << "-" << r << PASS_12_NONE;
        QTest::newRow("encrypted on 1.1.0") << encrypted(std::nullopt) << "1.1.0" << r << ENC_12_110;
        // Encryption is refused when the firmware is unknown, unlike a typed name, which passes
        // without a version.
        QTest::newRow("encrypted, no firmware, good passphrase") << encrypted("goodpass") << "-" << r << ENC_12_NONE;
        QTest::newRow("clear with a passphrase on 1.1.0")
            << picked("Hall A", "1A2B3C", false, "goodpass") << "1.1.0" << r << PASS_12_110;
        QTest::newRow("passphrase of 3")
            << encrypted("abc") << "1.3.0" << r << "the passphrase must be at least 4 characters";
        QTest::newRow("passphrase of 17")
            << encrypted(QString(17, 'a')) << "1.3.0" << r << "the passphrase must be at most 16 characters";
        // Twelve characters lie within the 4 to 16 allowed on 1.3.0, but 1.2.0 takes exactly 16.
        QTest::newRow("passphrase of 12 on 1.2.0")
            << encrypted(QString(12, 'a')) << "1.2.0" << r
            << "the passphrase must be exactly 16 characters, the one length this board's firmware (1.2.0) accepts";
        QTest::newRow("good passphrase") << encrypted("goodpass") << "1.3.0" << r << "-";
        // A typed name.
        QTest::newRow("typed of 4") << typed("Hall") << "1.3.0" << r << "-";
        // Blanks count towards the length of a typed name, so four spaces reach the minimum of 4.
        QTest::newRow("typed of four spaces") << typed("    ") << "1.3.0" << r << "-";
        QTest::newRow("typed empty") << typed("") << "1.3.0" << r << "the name must be at least 4 characters";
        QTest::newRow("typed of 128") << typed(QString(128, 'n')) << "1.3.0" << r << "-";
        QTest::newRow("typed of 129")
            << typed(QString(129, 'n')) << "1.3.0" << r << "the name must be at most 128 characters";
        // Two characters are also too few, so this fixes the order: the character set is checked
        // before the length.
        QTest::newRow("typed accented and short")
            << typed("H\u00e9") << "1.3.0" << r
            << "the name has characters outside plain ASCII, so the board cannot be sent it";
        QTest::newRow("typed with a quote")
            << typed("Ha\"ll") << "1.3.0" << r << "the name contains a double quote, so the board cannot be sent it";
        QTest::newRow("typed with a tab")
            << typed("Ha\tll") << "1.3.0" << r
            << "the name contains a control character, so the board cannot be sent it";
        const QString typed_floor = "starting a sink on a typed name needs firmware 1.3, and this board reports 1.2.1";
        QTest::newRow("typed on 1.2.1") << typed("Hall") << "1.2.1" << r << typed_floor;
        // The name is both too short and quoted, yet the firmware floor is reported first.
        QTest::newRow("bad typed on 1.2.1") << typed("H\"") << "1.2.1" << r << typed_floor;
        // An empty passphrase beside a typed name is accepted, even with no firmware known. Beside
        // a picked clear broadcast the same empty field is a problem.
        for (const char* firmware : {"1.2.2", "1.3.0", "-"})
            QTest::addRow("typed, empty passphrase, %s", firmware) << typed("Hall", "") << firmware << r << "-";
        QTest::newRow("typed, passphrase, no firmware") << typed("Hall", "goodpass") << "-" << r << PASS_12_NONE;
        QTest::newRow("typed, short passphrase")
            << typed("Hall", "abc") << "1.3.0" << r << "the passphrase must be at least 4 characters";
    }
    void checks_a_configuration()
    {
        QFETCH(SinkConfig, config);
        QFETCH(QString, firmware);
        QFETCH(QString, status);
        QFETCH(QString, problem);
        const BoardStatus board = status_of(status);
        // A null status and a status with nothing read in it are separate inputs, so "none" must
        // become a null pointer here.
        const auto found = describe_sink_problem(config, given(firmware), status == "none" ? nullptr : &board);
        QCOMPARE(found.value_or("-"), problem);
    }

    void a_picked_broadcast_needs_no_passphrase_by_default()
    {
        // Relies on two defaults: a Broadcast built without the third argument is clear, and the
        // code argument left out means no passphrase field.
        QCOMPARE(describe_join_problem(Broadcast("Hall A", "1A2B3C"), QString("1.3.0")), std::nullopt);
        QCOMPARE(describe_join_problem(Broadcast("Hall A", "1A2B3C", true), QString("1.3.0")),
                 std::optional<QString>("this broadcast is encrypted and no passphrase was given"));
    }
};

// The guiless main runs without a display. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestSinkValidation)
#include "tst_sink_validation.moc"
