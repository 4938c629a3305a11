/*
 * Checks which sentence, if any, describe_source_problem gives for a source's settings, and which
 * presets are offered for a firmware. Most rows carry two functions, one that alters a valid
 * SourceConfig and one that fills a BoardStatus, together with a firmware and the expected
 * problem. A shared helper applies both functions to fresh objects and compares the result. Rows
 * with two mistakes at once fix the order in which problems are reported. Other rows fix what
 * happens on older or unparseable firmware, where some checks are skipped and some changes
 * refused.
 */
#include "ostravel/control/source_check.h"
#include "ostravel/strings.h"

#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

#include <functional>

using namespace ostravel;
using namespace ostravel::test;
using Problem = std::optional<QString>;
using ConfigSetup = std::function<void(SourceConfig&)>;

namespace {

// The encrypted_on() fixture and the rows share this value, which is how a row can ask for the
// same code the board already holds.
const QString CODE_16 = QStringLiteral("0123456789abcdef");

Problem text(const char* sentence)
{
    return QString::fromUtf8(sentence);
}

// Replaces one named field in the sentence. With NAME_TOO_SHORT, "shortest" and "4" it gives the
// sentence with 4 filled in, so a row follows the wording in strings.
Problem filled(const char* sentence, const char* field, const QString& value)
{
    return strings::fill(QString::fromUtf8(sentence), {{QString::fromLatin1(field), value}});
}

void stereo(BoardStatus& s)
{
    read_through(s);
}

void split(BoardStatus& s)
{
    split_read_through(s);
}

// Starts from a complete read and then spoils everything that tells the shape: the subgroups
// reading, the count and the streams. The status must still count as read, which
// fixtures_are_read_through() verifies.
void shape_unknown(BoardStatus& s)
{
    read_through(s);
    s.subgroups = unrecognised("??");
    s.subgroup_count.reset();
    s.streams.clear();
}

void encrypted_on(BoardStatus& s)
{
    read_through(s);
    s.code = value(CODE_16);
    s.encrypted = true;
}

// The code was answered but not understood, so whether the board encrypts is unknown, which the
// check treats differently from a known off.
void encryption_unknown(BoardStatus& s)
{
    read_through(s);
    s.code = unrecognised("?");
    s.encrypted.reset();
}

// Leaves the valid base config from check() untouched, for rows that vary only the firmware or the
// board.
ConfigSetup keep()
{
    return [](SourceConfig&) {};
}

// Captures by value because the function runs later, in check(), when the argument the row was
// built from is gone.
ConfigSetup named(const QString& name)
{
    return [name](SourceConfig& c) { c.name = name; };
}

ConfigSetup encrypted(const QString& code)
{
    return [code](SourceConfig& c) {
        c.encrypted = true;
        c.code = code;
    };
}

// nullopt makes no choice and keeps the board's shape, true asks for a split and false for one
// subgroup.
ConfigSetup split_choice(std::optional<bool> choice)
{
    return [choice](SourceConfig& c) { c.split = choice; };
}

}  // namespace

// columns() and check() are plain private methods, so Qt Test does not run them as tests. Each
// pair of slots calls columns() in its _data half and check() in the other. The fixtures, the
// pending settings and the offered presets are tested without them.
class TestSourceCheck : public QObject
{
    Q_OBJECT
private:
    void columns()
    {
        QTest::addColumn<ConfigSetup>("config_setup");
        QTest::addColumn<versions::Firmware>("firmware");
        QTest::addColumn<StatusSetup>("status_setup");
        QTest::addColumn<Problem>("problem");
    }
    // Each row gets a new config and status, so nothing carries over. The base name "Hall A" is
    // valid, which means a reported problem comes from what the row set up. QFETCH works in this
    // helper because it looks up the row of the running test.
    void check()
    {
        QFETCH(ConfigSetup, config_setup);
        QFETCH(versions::Firmware, firmware);
        QFETCH(StatusSetup, status_setup);
        QFETCH(Problem, problem);
        SourceConfig config("Hall A");
        config_setup(config);
        BoardStatus status;
        status_setup(status);
        QCOMPARE(describe_source_problem(config, firmware, &status), problem);
    }

    const versions::Firmware recent{QStringLiteral("1.3.0")};

private slots:
    // Guards the tables: a fixture with settings still pending would make its rows report that the
    // settings are being read, hiding the problem they are about.
    void fixtures_are_read_through()
    {
        for (const StatusSetup& setup : {StatusSetup(stereo), StatusSetup(split), StatusSetup(shape_unknown),
                                         StatusSetup(encrypted_on), StatusSetup(encryption_unknown)}) {
            BoardStatus status;
            setup(status);
            QVERIFY(!status.settings_pending());
        }
    }

    void settings_still_being_read()
    {
        // The name, preset and identifier are all wrong, yet the pending read is reported first,
        // both for a null status and for one with nothing read.
        SourceConfig wrong("\"");
        wrong.preset = 9;
        wrong.identifier = "zz";
        QCOMPARE(describe_source_problem(wrong, recent, nullptr), text(strings::SETTINGS_BEING_READ));
        BoardStatus fresh;
        QCOMPARE(describe_source_problem(wrong, recent, &fresh), text(strings::SETTINGS_BEING_READ));
    }

    void name_data()
    {
        columns();
        // The length is taken after trimming: "  Hal  " has seven characters but counts as three.
        const Problem too_short = filled(strings::NAME_TOO_SHORT, "shortest", "4");
        const StatusSetup board(stereo);
        QTest::newRow("fits") << keep() << recent << board << Problem();
        QTest::newRow("three letters in spaces") << named("  Hal  ") << recent << board << too_short;
        QTest::newRow("spaces only") << named("    ") << recent << board << too_short;
        QTest::newRow("32 characters") << named(QString(32, 'n')) << recent << board << Problem();
        QTest::newRow("33 characters")
            << named(QString(33, 'n')) << recent << board << filled(strings::NAME_TOO_LONG, "longest", "32");
        QTest::newRow("tabs at the ends") << named("\tHall A\t") << recent << board << Problem();
        QTest::newRow("tab inside") << named("Hall\tA") << recent << board << text(strings::NAME_CONTROL);
        // Both characters are refused, and the quote is reported ahead of the control character.
        QTest::newRow("quote and tab") << named("Ha\"ll\tA") << recent << board << text(strings::NAME_QUOTE);
        // Trimming reaches further than QChar::isSpace(), which does not count U+001F. Left in
        // place, that character would be a control character inside the name. U+200B below is not
        // trimmed and fails as non-ASCII.
        QTest::newRow("trailing U+001F trimmed") << named(QStringLiteral("Hall A\u001f")) << recent << board << Problem();
        QTest::newRow("trailing U+00A0 trimmed") << named(QStringLiteral("Hall A\u00a0")) << recent << board << Problem();
        QTest::newRow("trailing U+200B kept")
            << named(QStringLiteral("Hall A\u200b")) << recent << board << text(strings::NAME_NOT_ASCII);
        // At 41 characters this is too long as well, so the character set is checked before the
        // length.
        QTest::newRow("accented and too long")
            << named(QStringLiteral("\u00e9") + QString(40, 'n')) << recent << board << text(strings::NAME_NOT_ASCII);
    }
    void name() { check(); }

    void shape_data()
    {
        columns();
        const versions::Firmware v110("1.1.0"), v120("1.2.0"), v109("1.0.9");
        // Keeping the shape the board already has needs no firmware, whether it is kept by no
        // choice or by choosing the same.
        QTest::newRow("split kept, no choice, old firmware")
            << split_choice(std::nullopt) << v109 << StatusSetup(split) << Problem();
        QTest::newRow("split kept, chosen, old firmware")
            << split_choice(true) << v109 << StatusSetup(split) << Problem();
        // The version named depends on the board's: 1.1.0 is told 1.2 is needed, while 1.2.0,
        // which has reached that, is told 1.3.
        QTest::newRow("to split on 1.1.0")
            << split_choice(true) << v110 << StatusSetup(stereo)
            << Problem("dual mono needs firmware 1.2, and this board reports 1.1.0");
        QTest::newRow("to split on 1.2.0")
            << split_choice(true) << v120 << StatusSetup(stereo)
            << Problem("dual mono needs firmware 1.3, and this board reports 1.2.0");
        // An unknown shape counts as a change when a split is asked for. Asked for one subgroup,
        // as in the last row, it passes even on 1.0.9.
        QTest::newRow("to split from unknown on 1.2.0")
            << split_choice(true) << v120 << StatusSetup(shape_unknown)
            << Problem("dual mono needs firmware 1.3, and this board reports 1.2.0");
        QTest::newRow("to split, firmware none")
            << split_choice(true) << versions::Firmware() << StatusSetup(stereo)
            << Problem("dual mono needs firmware 1.3, and this board reports unreadable");
        QTest::newRow("to split on 1.3.0") << split_choice(true) << recent << StatusSetup(stereo) << Problem();
        // Going back to one subgroup has the lower floor of 1.2, so the same request passes on
        // 1.2.0.
        QTest::newRow("split to one subgroup on 1.1.0")
            << split_choice(false) << v110 << StatusSetup(split)
            << Problem("dual mono needs firmware 1.2, and this board reports 1.1.0");
        QTest::newRow("split to one subgroup on 1.2.0")
            << split_choice(false) << v120 << StatusSetup(split) << Problem();
        QTest::newRow("one subgroup, shape unknown, old firmware")
            << split_choice(false) << v109 << StatusSetup(shape_unknown) << Problem();
    }
    void shape() { check(); }

    void preset_and_identifier_data()
    {
        columns();
        const StatusSetup board(stereo);
        auto preset = [](int p) { return ConfigSetup([p](SourceConfig& c) { c.preset = p; }); };
        auto identifier = [](QString id) { return ConfigSetup([id](SourceConfig& c) { c.identifier = id; }); };
        // Valid presets run from 0 to 5, so 6 and -1 are the nearest values outside.
        QTest::newRow("preset 6") << preset(6) << recent << board << text(strings::NO_SUCH_PRESET);
        QTest::newRow("preset -1") << preset(-1) << recent << board << text(strings::NO_SUCH_PRESET);
        QTest::newRow("preset 4 on 1.2.1")
            << preset(4) << versions::Firmware("1.2.1") << board
            << Problem("the 24 kHz quality needs firmware 1.3, and this board reports 1.2.1");
        QTest::newRow("preset 5 on 1.2.2") << preset(5) << versions::Firmware("1.2.2") << board << Problem();
        // A version that cannot be parsed does not withhold the 24 kHz presets, in line with
        // offered_presets().
        QTest::newRow("preset 4, unreadable") << preset(4) << versions::Firmware("garbage") << board << Problem();
        QTest::newRow("identifier in spaces") << identifier(" a1b2 ") << recent << board << Problem();
        QTest::newRow("identifier 0x") << identifier("0x1a") << recent << board << text(strings::IDENTIFIER_NOT_HEX);
        // The digits are counted, not the value: "0000001" is the number 1 but has seven digits.
        QTest::newRow("seven digits") << identifier("0000001") << recent << board << text(strings::IDENTIFIER_TOO_LONG);
        // Trimming leaves nothing, and an empty identifier counts as not given.
        QTest::newRow("spaces only: not checked") << identifier("   ") << recent << board << Problem();
        // Firmware 1.1.0 skips the identifier check, while an unparseable version keeps it, as the
        // next row shows.
        QTest::newRow("not hex on 1.1.0") << identifier("zz") << versions::Firmware("1.1.0") << board << Problem();
        QTest::newRow("not hex, unreadable")
            << identifier("zz") << versions::Firmware("garbage") << board << text(strings::IDENTIFIER_NOT_HEX);
    }
    void preset_and_identifier() { check(); }

    void passphrase_data()
    {
        columns();
        const StatusSetup board(stereo);
        const versions::Firmware v120("1.2.0");
        QTest::newRow("empty on 1.2.0")
            << encrypted("") << v120 << board
            << Problem(QStringLiteral("the passphrase is empty — enter exactly 16 characters, the one "
                                      "length this board's firmware (1.2.0) accepts, or untick Encrypted"));
        QTest::newRow("empty on 1.3.0")
            << encrypted("") << recent << board
            << Problem(QStringLiteral("the passphrase is empty — enter 4–16 characters, or untick Encrypted"));
        // The rule text is taken from versions, so the row stays in step with the clause for this
        // firmware.
        QTest::newRow("15 on 1.2.0")
            << encrypted(QString(15, 'p')) << v120 << board
            << filled(strings::PASSPHRASE_MUST_BE, "rule", versions::passphrase_length_clause(v120));
        QTest::newRow("16 on 1.2.0") << encrypted(CODE_16) << v120 << board << Problem();
        QTest::newRow("3 on 1.3.0")
            << encrypted("abc") << recent << board << filled(strings::PASSPHRASE_TOO_SHORT, "shortest", "4");
        QTest::newRow("17 on 1.3.0")
            << encrypted(QString(17, 'p')) << recent << board << filled(strings::PASSPHRASE_TOO_LONG, "longest", "16");
        // One space is also shorter than 4, so the edge space is reported before the length.
        QTest::newRow("one space")
            << encrypted(" ") << recent << board << text(strings::PASSPHRASE_EDGE_SPACE);
        // A tab at the end is named as a control character, not as an edge space.
        QTest::newRow("tab at the end")
            << encrypted("abcd\t") << recent << board << text(strings::PASSPHRASE_CONTROL);
        // The lone quote would be refused if encryption were on.
        QTest::newRow("not encrypted: code not looked at")
            << ConfigSetup([](SourceConfig& c) { c.code = "\""; }) << recent << board << Problem();
    }
    void passphrase() { check(); }

    void withheld_encryption_data()
    {
        columns();
        const Problem on_110("broadcast encryption needs firmware 1.2, and this board reports 1.1.0");
        // Text that is not a version is quoted back as it stands. An empty Firmware reads
        // "unreadable" instead, as in shape_data().
        const Problem unreadable("broadcast encryption needs firmware 1.2, and this board reports garbage");
        const versions::Firmware v110("1.1.0"), garbage("garbage");
        QTest::newRow("off, board off") << keep() << v110 << StatusSetup(stereo) << Problem();
        QTest::newRow("off, board unknown") << keep() << v110 << StatusSetup(encryption_unknown) << Problem();
        // Turning encryption off is a change too, so it meets the same floor as turning it on.
        // With the board's state unknown, off passes and on is refused.
        QTest::newRow("off, board on") << keep() << v110 << StatusSetup(encrypted_on) << on_110;
        QTest::newRow("on, board off") << encrypted(CODE_16) << v110 << StatusSetup(stereo) << on_110;
        QTest::newRow("on, board unknown") << encrypted(CODE_16) << v110 << StatusSetup(encryption_unknown) << on_110;
        QTest::newRow("on, board on, same code") << encrypted(CODE_16) << v110 << StatusSetup(encrypted_on) << Problem();
        // The code "abc" is too short as well, but the firmware floor is reported first.
        QTest::newRow("on, board on, other code") << encrypted("abc") << v110 << StatusSetup(encrypted_on) << on_110;
        QTest::newRow("unreadable, on, board off") << encrypted(CODE_16) << garbage << StatusSetup(stereo) << unreadable;
        // What matters is whether the settings differ from the board's. Nothing changes here, so
        // the unparseable version does no harm.
        QTest::newRow("unreadable, on, board on, same code")
            << encrypted(CODE_16) << garbage << StatusSetup(encrypted_on) << Problem();
    }
    void withheld_encryption() { check(); }

    void streams_data()
    {
        columns();
        // Builds the entries for both subgroups, index 0 and 1, plus the split choice. The copies
        // captured by [=] outlive this call.
        auto streams = [](QString l0, QString n0, QString l1, QString n1, std::optional<bool> choice) {
            return ConfigSetup([=](SourceConfig& c) {
                c.languages = {l0, l1};
                c.names = {n0, n1};
                c.split = choice;
            });
        };
        const std::optional<bool> none;
        const Problem shape = text(strings::LANGUAGE_SHAPE);
        const Problem long_name = filled(strings::STREAM_NAME_TOO_LONG, "longest", "32");
        QTest::newRow("language in spaces") << streams(" eng ", "", "", "", none) << recent << StatusSetup(stereo) << Problem();
        QTest::newRow("upper case") << streams("ENG", "", "", "", none) << recent << StatusSetup(stereo) << shape;
        // The second entry has a wrong language and a 40-character name, but one subgroup uses
        // just the first entry.
        QTest::newRow("stereo: second entry not looked at")
            << streams("eng", "Main", "XX", QString(40, 'n'), none) << recent << StatusSetup(stereo) << Problem();
        // Subgroups are checked one after the other: the long name in subgroup 0 comes before the
        // bad language in subgroup 1.
        QTest::newRow("split: subgroup 0 first")
            << streams("eng", QString(33, 'n'), "XX", "", true) << recent << StatusSetup(split) << long_name;
        // With no choice made, the board's own split decides that the second entry is checked.
        QTest::newRow("split: subgroup 1")
            << streams("eng", "Main", "XX", "", none) << recent << StatusSetup(split) << shape;
        QTest::newRow("language before name")
            << streams("en", QString(33, 'n'), "", "", none) << recent << StatusSetup(stereo) << shape;
        // Language and name are left unchecked on firmware too old for them, here 1.0.9 for the
        // language and 1.2.1 for the name.
        QTest::newRow("bad language on 1.0.9")
            << streams("EN", "", "", "", none) << versions::Firmware("1.0.9") << StatusSetup(stereo) << Problem();
        QTest::newRow("long name on 1.2.1")
            << streams("", QString(33, 'n'), "", "", none) << versions::Firmware("1.2.1") << StatusSetup(stereo) << Problem();
        QTest::newRow("32-character name") << streams("", QString(32, 'n'), "", "", none) << recent << StatusSetup(stereo) << Problem();
        QTest::newRow("name in tabs") << streams("", "\tMain\t", "", "", none) << recent << StatusSetup(stereo) << Problem();
    }
    void streams() { check(); }

    void offered_presets_data()
    {
        QTest::addColumn<versions::Firmware>("firmware");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("1.2.1") << versions::Firmware("1.2.1") << QList<int>{0, 1, 2, 3};
        QTest::newRow("1.2.2") << versions::Firmware("1.2.2") << QList<int>{0, 1, 2, 3, 4, 5};
        // Presets 4 and 5 are dropped for a version known to be too old. A missing or unparseable
        // one still gets all six.
        QTest::newRow("none") << versions::Firmware() << QList<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("not a version") << versions::Firmware("garbage") << QList<int>{0, 1, 2, 3, 4, 5};
    }
    void offered_presets()
    {
        QFETCH(versions::Firmware, firmware);
        QFETCH(QList<int>, numbers);
        // The qualifier is needed because the slot of the same name hides the free function inside
        // this class.
        std::map<int, QString> offered = ostravel::offered_presets(firmware);
        QList<int> keys;
        for (const auto& [number, label] : offered) {
            keys << number;
            QCOMPARE(label, PRESETS.at(number));
        }
        QCOMPARE(keys, numbers);
        // Emptying the result must leave the shared PRESETS table with its six entries, so the
        // function has to return a map of its own.
        offered.clear();
        QCOMPARE(PRESETS.size(), std::size_t(6));
    }
};

QTEST_GUILESS_MAIN(TestSourceCheck)
#include "tst_source_check.moc"
