/*
 * Checks how a board's reported firmware text is read and what is then withheld, required or said
 * to the user. parse_version gives the numeric form; later tests compare firmware with floors, the
 * lowest versions that support a feature, and check the sentences that name them. Absent or
 * unreadable firmware is the case to watch: predates answers false for it, whereas the withheld
 * functions answer true. Sentences repeat the board's text as it was reported, not the parsed
 * number.
 */
#include "ostravel/versions.h"
#include "support/metatypes.h"

#include <QtTest>

using namespace ostravel::versions;
using Text = std::optional<QString>;
using MaybeVersion = std::optional<Version>;

// Test columns need types known to Qt's meta-type system. The declarations must stand at global
// scope and before the types are first used in addColumn or QFETCH.
Q_DECLARE_METATYPE(MaybeVersion)
Q_DECLARE_METATYPE(Version)

namespace ostravel::versions {

// Lets a failed QCOMPARE print 1.2.3 instead of giving no value. It has to live in the namespace
// of Version, where argument-dependent lookup finds it. The returned buffer is allocated by
// QTest::toString and is released by QtTest.
char* toString(const Version& v)
{
    return QTest::toString(QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.patch));
}

// Prints a range as (4, 16), by the same lookup as for Version.
char* toString(const PassphraseLength& l)
{
    return QTest::toString(QStringLiteral("(%1, %2)").arg(l.shortest).arg(l.longest));
}

}  // namespace ostravel::versions

namespace {

const Text absent = std::nullopt;

}  // namespace

class TestVersions : public QObject
{
    Q_OBJECT
private slots:
    void parse_version_data()
    {
        QTest::addColumn<Text>("text");
        QTest::addColumn<MaybeVersion>("expected");
        const MaybeVersion none;
        // The parameter types do the conversion: a QString becomes a Text and a Version a
        // MaybeVersion, so the streamed values match their column types exactly.
        auto row = [](const char* name, Text text, MaybeVersion expected) {
            QTest::newRow(name) << text << expected;
        };
        row("absent", absent, none);
        row("empty", QString(), none);
        row("blanks only", QString("   "), none);
        row("three numbers", QString("1.2.3"), Version{1, 2, 3});
        row("white space around", QString(" 1.2.3\r\n"), Version{1, 2, 3});
        // No-break space and em space are trimmed like ASCII white space.
        row("unicode white space around", QString::fromUtf16(u"\u00a01.2.3\u2003"), Version{1, 2, 3});
        // Two numbers are enough; a missing patch counts as 0.
        row("two numbers", QString("1.2"), Version{1, 2, 0});
        row("two numbers and a dot", QString("1.2."), Version{1, 2, 0});
        // What follows the patch number is ignored, so a release candidate reads as equal to its
        // release. The flag_reason rows rely on this for 1.3.0-rc1.
        row("release candidate", QString("1.2.3-rc1"), Version{1, 2, 3});
        row("build note", QString("1.2.3 (build)"), Version{1, 2, 3});
        row("four numbers", QString("1.2.3.4"), Version{1, 2, 3});
        row("letter after patch", QString("1.2.3x"), Version{1, 2, 3});
        row("letter after minor", QString("1.2x"), Version{1, 2, 0});
        row("two-digit minor", QString("1.23"), Version{1, 23, 0});
        row("two-digit major", QString("10.0.0"), Version{10, 0, 0});
        row("zeros", QString("0.0.1"), Version{0, 0, 1});
        row("leading v", QString("v1.2.3"), none);
        row("one number", QString("1"), none);
        row("one number and a dot", QString("1."), none);
        // A leading zero in the major or minor number makes the whole text unreadable; 01.2.3 is
        // not read as 1.2.3.
        row("leading zero in major", QString("01.2.3"), none);
        row("leading zero in minor", QString("1.02.3"), none);
        // The minor must not be read as 0 with a second 0 left over as trailing text.
        row("doubled zero minor", QString("1.00"), none);
        row("empty minor", QString("1..2"), none);
        row("words", QString("not-a-version"), none);
        // In the patch, a leading zero costs just that number: the result is 1.2.0, neither 1.2.3
        // nor unreadable.
        row("leading zero in patch drops the patch", QString("1.2.03"), Version{1, 2, 0});
        row("non-ASCII digit ends the patch", QString::fromUtf16(u"1.2.3\u0663"), Version{1, 2, 3});
        row("non-ASCII digit ends the minor", QString::fromUtf16(u"1.2\u0663"), Version{1, 2, 0});
        // This is 2 to the power of 64, less 1: the largest value of an unsigned 64-bit number.
        // The next row is larger by one and must be refused rather than wrap round to 0.
        row("largest number", QString("18446744073709551615.0"), Version{18446744073709551615ULL, 0, 0});
        row("number too large", QString("18446744073709551616.0"), none);
        row("minor too large", QString("1.99999999999999999999"), none);
        // Unlike a leading zero, a patch that overflows makes the whole version unreadable instead
        // of falling back to 1.2.0.
        row("patch too large", QString("1.2.99999999999999999999"), none);
        row("largest patch", QString("1.2.18446744073709551615"), Version{1, 2, 18446744073709551615ULL});
    }
    void parse_version()
    {
        QFETCH(Text, text);
        QFETCH(MaybeVersion, expected);
        // The qualified name is needed because this slot has the same name as the function under
        // test.
        QCOMPARE(ostravel::versions::parse_version(text), expected);
    }

    void predates_data()
    {
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<Version>("floor");
        QTest::addColumn<bool>("expected");
        // Without a version nothing shows that the board is older, so the answer is false. Callers
        // that must hold a feature back from unknown firmware cannot rely on predates alone.
        QTest::newRow("absent") << absent << LISTENER_FLOOR << false;
        // The floor is set very high on purpose: if garbage were read as version zero, it would
        // count as older and the result would be true.
        QTest::newRow("unreadable") << Text("garbage") << Version{99, 0, 0} << false;
        QTest::newRow("older patch release") << Text("1.1.9") << LISTENER_FLOOR << true;
        QTest::newRow("equal") << Text("1.2.0") << LISTENER_FLOOR << false;
        // Compared as text, 1.10.0 would sort before 1.2.0; compared as numbers, 10 is greater
        // than 2 and the board is new enough.
        QTest::newRow("numbers, not text") << Text("1.10.0") << LISTENER_FLOOR << false;
        QTest::newRow("older by patch") << Text("1.2.1") << SINK_CONFIG_FLOOR << true;
        // The major number decides first: 2.0 reads as 2.0.0, and its small minor and patch do not
        // make it older.
        QTest::newRow("newer major") << Text("2.0") << SINK_CONFIG_FLOOR << false;
    }
    void predates()
    {
        QFETCH(Text, firmware);
        QFETCH(Version, floor);
        QFETCH(bool, expected);
        QCOMPARE(ostravel::versions::predates(firmware, floor), expected);
    }

    void withheld_data()
    {
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<bool>("floors_set");
        QTest::addColumn<bool>("encryption");
        QTest::addColumn<bool>("split");
        // Firmware that is absent, empty or unreadable is treated as lacking both features, the
        // opposite of the answer predates gives.
        QTest::newRow("absent") << absent << true << true << true;
        QTest::newRow("empty") << Text("") << true << true << true;
        QTest::newRow("garbage") << Text("garbage") << true << true << true;
        QTest::newRow("older") << Text("1.1.0") << true << true << true;
        QTest::newRow("at the encryption floor") << Text("1.2.0") << true << false << true;
        // The two floors lie apart: encryption is available from 1.2.0 and split from 1.2.2, so
        // 1.2.1 has the first and not the second.
        QTest::newRow("before the split floor") << Text("1.2.1") << true << false << true;
        QTest::newRow("at the split floor") << Text("1.2.2") << true << false << false;
        QTest::newRow("validated") << Text("1.3") << true << false << false;
        // With no floor set, no release is known to support the feature, so it is withheld even
        // from validated firmware.
        QTest::newRow("no floor, validated") << Text("1.3") << false << true << true;
        QTest::newRow("no floor, absent") << absent << false << true << true;
    }
    void withheld()
    {
        QFETCH(Text, firmware);
        QFETCH(bool, floors_set);
        QFETCH(bool, encryption);
        QFETCH(bool, split);
        // True uses the default floors of the functions; false passes std::nullopt explicitly,
        // because leaving the argument out would bring the defaults back.
        if (floors_set) {
            QCOMPARE(encryption_withheld(firmware), encryption);
            QCOMPARE(split_withheld(firmware), split);
        } else {
            QCOMPARE(encryption_withheld(firmware, std::nullopt), encryption);
            QCOMPARE(split_withheld(firmware, std::nullopt), split);
        }
    }

    void passphrase_data()
    {
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<bool>("padding_floor_set");
        QTest::addColumn<int>("shortest");
        QTest::addColumn<int>("longest");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<QString>("clause");
        const QString exact = "exactly 16 characters";
        const QString range = QString::fromUtf16(u"4\u201316 characters");
        // %1 is filled with the firmware in each row. It appears just for boards limited to one
        // length, since the range needs no explanation.
        const QString fixed = exact + ", the one length this board's firmware (%1) accepts";
        // Absent and empty firmware are shown as "unreadable", but garbage is quoted as the board
        // reported it.
        QTest::newRow("absent") << absent << true << 16 << 16 << exact << fixed.arg("unreadable");
        QTest::newRow("empty") << Text("") << true << 16 << 16 << exact << fixed.arg("unreadable");
        QTest::newRow("garbage") << Text("garbage") << true << 16 << 16 << exact << fixed.arg("garbage");
        QTest::newRow("before padding") << Text("1.2.0") << true << 16 << 16 << exact << fixed.arg("1.2.0");
        // From 1.2.1 on, shorter passphrases are accepted and the minimum drops from 16 to 4. The
        // hint and the clause are then the same text.
        QTest::newRow("at padding") << Text("1.2.1") << true << 4 << 16 << range << range;
        QTest::newRow("validated") << Text("1.3") << true << 4 << 16 << range << range;
        QTest::newRow("no padding floor") << Text("1.3") << false << 16 << 16 << exact << fixed.arg("1.3");
    }
    void passphrase()
    {
        QFETCH(Text, firmware);
        QFETCH(bool, padding_floor_set);
        QFETCH(int, shortest);
        QFETCH(int, longest);
        QFETCH(QString, hint);
        QFETCH(QString, clause);
        // The same floor goes to all three calls, so the numbers, the hint and the clause are
        // checked against one another for the same board.
        const auto floor = padding_floor_set ? CODE_PADDING_FLOOR : std::nullopt;
        // The outer parentheses keep the comma inside the braces from being taken as a separator
        // between macro arguments.
        QCOMPARE(passphrase_length(firmware, floor), (PassphraseLength{shortest, longest}));
        QCOMPARE(passphrase_length_hint(firmware, floor), hint);
        QCOMPARE(passphrase_length_clause(firmware, floor), clause);
    }

    void clauses_data()
    {
        QTest::addColumn<QString>("clause");
        QTest::addColumn<QString>("expected");
        // The clause is already built when the row is added, so the functions under test run here
        // in the data function and clauses() merely compares texts.
        auto row = [](const char* name, const QString& clause, const char* expected) {
            QTest::newRow(name) << clause << QString(expected);
        };
        row("sink role", sink_floor_clause(QString("1.1.0")),
            "the sink role needs firmware 1.2, and this board reports 1.1.0");
        // The optional second argument replaces the name of the feature; floor and firmware are
        // worded as before.
        row("sink role, scan", sink_floor_clause(QString("1.1.0"), ostravel::strings::FEATURE_SCAN),
            "the broadcast scan needs firmware 1.2, and this board reports 1.1.0");
        row("sink role, absent", sink_floor_clause(absent),
            "the sink role needs firmware 1.2, and this board reports unreadable");
        row("typed name", sink_name_floor_clause(QString("1.2.1")),
            "starting a sink on a typed name needs firmware 1.3, and this board reports 1.2.1");
        row("USB ID", usb_id_write_floor_clause(QString("1.0.9")),
            "changing the USB ID needs firmware 1.1, and this board reports 1.0.9");
        row("identifier", identifier_floor_clause(QString("1.1.0")),
            "the broadcast identifier needs firmware 1.2, and this board reports 1.1.0");
        row("stream language", subgroup_floor_clause(QString("1.0.0")),
            "a stream language needs firmware 1.1, and this board reports 1.0.0");
        row("stream name", subgroup_name_floor_clause(QString("1.2.1")),
            "a stream name needs firmware 1.3, and this board reports 1.2.1");
        // This clause goes on to say what the board does instead, so the user learns the effect of
        // the missing feature.
        row("sink config", sink_config_floor_clause(QString("1.2.0")),
            "a sink's side and language need firmware 1.3, and this board reports 1.2.0: "
            "it plays the broadcast's first stream");
        row("24 kHz", preset_24k_floor_clause(QString("1.2.1")),
            "the 24 kHz quality needs firmware 1.3, and this board reports 1.2.1");
        row("dual mono", dual_mono_floor_clause(QString("1.1.0")),
            "dual mono needs firmware 1.2, and this board reports 1.1.0");
        // The blanks around the version are kept, which is why the expected text has two blanks
        // after "reports" and one at its end.
        row("firmware text kept as reported", dual_mono_floor_clause(QString(" 1.1.0 ")),
            "dual mono needs firmware 1.2, and this board reports  1.1.0 ");
        row("encryption", encryption_floor_clause(QString("1.1.0")),
            "broadcast encryption needs firmware 1.2, and this board reports 1.1.0");
        row("encryption, absent", encryption_floor_clause(absent),
            "broadcast encryption needs firmware 1.2, and this board reports unreadable");
        row("encryption, empty", encryption_floor_clause(QString("")),
            "broadcast encryption needs firmware 1.2, and this board reports unreadable");
        row("encryption, garbage kept", encryption_floor_clause(QString("garbage")),
            "broadcast encryption needs firmware 1.2, and this board reports garbage");
        // With no floor there is no release to name, so the sentence changes form and puts the
        // board's firmware in parentheses.
        row("encryption, unset floor", encryption_floor_clause(QString("1.1.0"), std::nullopt),
            "broadcast encryption is not supported on this board's firmware (1.1.0)");
        row("encryption, unset floor, absent", encryption_floor_clause(absent, std::nullopt),
            "broadcast encryption is not supported on this board's firmware (unreadable)");
        // The feature words are the same as in the dual mono rows above, but the release asked for
        // is 1.3 rather than 1.2. The two functions are not interchangeable.
        row("second stream", second_stream_floor_clause(QString("1.2.1")),
            "dual mono needs firmware 1.3, and this board reports 1.2.1");
        row("second stream, absent", second_stream_floor_clause(absent),
            "dual mono needs firmware 1.3, and this board reports unreadable");
        row("second stream, unset floor", second_stream_floor_clause(QString("1.1.0"), std::nullopt),
            "dual mono is not supported on this board's firmware (1.1.0): a sink plays only one of them");
        // The patch is written out when it is not zero: 2.0.1 stays 2.0.1, while 2.0.0 in the next
        // row is shortened to 2.0.
        row("floor with no other release name", encryption_floor_clause(QString("2.0.0"), Version{2, 0, 1}),
            "broadcast encryption needs firmware 2.0.1, and this board reports 2.0.0");
        row("floor with a zero patch", encryption_floor_clause(QString("1.9"), Version{2, 0, 0}),
            "broadcast encryption needs firmware 2.0, and this board reports 1.9");
        // Text from the board that looks like a field must come out unchanged. Filling the fields
        // one after another could replace this {floor} with 1.2.
        row("board text that holds a placeholder", sink_floor_clause(QString("{floor}")),
            "the sink role needs firmware 1.2, and this board reports {floor}");
    }
    void clauses()
    {
        QFETCH(QString, clause);
        QFETCH(QString, expected);
        QCOMPARE(clause, expected);
    }

    void flag_reason_data()
    {
        QTest::addColumn<Text>("firmware");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("sentence");
        const QString unreadable = "unreadable version";
        const QString cannot_read = "The board reports a firmware version this application cannot read (\"%1\")";
        const QString older = "older than validated";
        const QString older_than =
            "The board reports firmware %1, older than 1.3, the version this application is validated against";
        // An empty flag in a row means that no reason is expected. Absent and empty firmware are
        // not flagged, but three blanks are: they are a reported text that cannot be read.
        QTest::newRow("absent") << absent << QString() << QString();
        QTest::newRow("empty") << Text("") << QString() << QString();
        QTest::newRow("three blanks") << Text("   ") << unreadable << cannot_read.arg("   ");
        QTest::newRow("words") << Text("not-a-version") << unreadable << cannot_read.arg("not-a-version");
        QTest::newRow("0.0.1") << Text("0.0.1") << older << older_than.arg("0.0.1");
        // The comparison uses the number the board reports, so 1.2.1 and 1.2.2 are both older than
        // the validated 1.3.
        QTest::newRow("1.2.1 shipped as 1.3") << Text("1.2.1") << older << older_than.arg("1.2.1");
        QTest::newRow("1.2.2 shipped as 1.3") << Text("1.2.2") << older << older_than.arg("1.2.2");
        // The line break is ignored when the version is read but kept in the sentence, which
        // quotes the report unaltered.
        QTest::newRow("reported text kept") << Text("1.2.2\r\n") << older << older_than.arg("1.2.2\r\n");
        QTest::newRow("validated") << Text("1.3") << QString() << QString();
        // Reads as 1.3.0, so it is equal to the validated version and not older. Newer firmware,
        // as in the next row, is not flagged either.
        QTest::newRow("release candidate") << Text("1.3.0-rc1") << QString() << QString();
        QTest::newRow("newer") << Text("2.0") << QString() << QString();
    }
    void flag_reason()
    {
        QFETCH(Text, firmware);
        QFETCH(QString, flag);
        QFETCH(QString, sentence);
        const auto reason = ostravel::versions::flag_reason(firmware);
        // Returns early because there is no reason to look into; the checks below dereference the
        // optional and need it to hold a value.
        if (flag.isEmpty()) {
            QVERIFY(!reason);
            return;
        }
        QVERIFY(reason);
        QCOMPARE(reason->flag, flag);
        QCOMPARE(reason->sentence, sentence);
    }
};

// Needs no GUI. The .moc include that follows supplies the meta-object code for the class defined
// in this .cpp file.
QTEST_GUILESS_MAIN(TestVersions)
#include "tst_versions.moc"
