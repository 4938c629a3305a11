// What a status tells of the Source broadcast's shape and settings, and what is still being read.

#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

// Every _data slot feeds the slot named after it. A row's setup runs on a default BoardStatus
// created inside the checking slot, so no row can affect another. Setups that start from a fixture
// apply it first and edit afterwards; in the other order the fixture could overwrite the edit.
class TestStatusLayout : public QObject
{
    Q_OBJECT
private slots:
    // Rows change one or two things at a time to show which reading drives which flag. Wherever
    // shape, languages or names is expected to be pending, settings is too, while settings can
    // also be pending alone.
    void pending_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("expected");  // not_configured shape languages names settings
        QTest::newRow("fresh") << StatusSetup([](BoardStatus&) {}) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("read through") << StatusSetup(read_through) << "nc=no shape=no langs=no names=no settings=no";
        // An absent instance settles shape, languages and names without their being read. The
        // settings keep waiting until preset, code and identifier are settled too, which the next
        // row does with placeholders.
        QTest::newRow("absent instance, everything else unread")
            << StatusSetup(absent_instance) << "nc=yes shape=no langs=no names=no settings=yes";
        QTest::newRow("absent instance, settings read") << StatusSetup([](BoardStatus& s) {
            absent_instance(s);
            s.preset = placeholder(NOT_CONFIGURED);
            s.code = placeholder(NOT_CONFIGURED);
            s.identifier = placeholder(NOT_CONFIGURED);
        }) << "nc=yes shape=no langs=no names=no settings=no";
        // The failure is laid over the earlier broadcast reading. The instance then no longer
        // counts as not configured, yet the shape does not go back to pending.
        QTest::newRow("absent instance whose latest read failed") << StatusSetup([](BoardStatus& s) {
            absent_instance(s);
            s.broadcast = failed(s.broadcast);
        }) << "nc=no shape=no langs=no names=no settings=yes";
        // A count above 2 adds no further wait: with 3 set over the split fixture nothing is left
        // pending.
        QTest::newRow("count 3 looks at two subgroups") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.subgroup_count = 3;
        }) << "nc=no shape=no langs=no names=no settings=no";
        // Even a count of 0 needs the stream entry of subgroup 0, so clearing the streams makes
        // the shape pending. Languages and names stay quiet here, unlike in the next row, where a
        // split lacks the entry of subgroup 1 and both are awaited.
        QTest::newRow("count 0 waits for subgroup 0") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.subgroup_count = 0;
            s.streams.clear();
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("split, subgroup 1 missing") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << "nc=no shape=yes langs=yes names=yes settings=yes";
        // Two time-outs still leave the channel pending and three settle it, as the next row shows
        // with the same record otherwise. The limit therefore lies exactly at the third.
        QTest::newRow("split, channel of 1 pending") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = timed_out(2);
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("split, channel of 1 settled after three time-outs") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = timed_out(3);
        }) << "nc=no shape=no langs=no names=no settings=no";
        // The location matters only for mono. Unread in stereo it holds nothing back; with a
        // stream count value of 1 the next row waits for it, and the row after that ends the wait
        // by supplying the reading.
        QTest::newRow("stereo ignores the location") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].location = Reading{};
        }) << "nc=no shape=no langs=no names=no settings=no";
        QTest::newRow("mono waits for the location") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("mono with location read") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
            s.streams[0].location = value("1");
        }) << "nc=no shape=no langs=no names=no settings=no";
        // This edit clears the reading and leaves stream_count_value alone. The shape is pending
        // all the same, so the wait follows the reading and not the number taken from it.
        QTest::newRow("stream count pending") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count = Reading{};
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        // An unrecognised answer still counts as read, so a count that never became a number does
        // not hold the shape back.
        QTest::newRow("count settled without a number") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.subgroups = unrecognised("x");
            s.subgroup_count.reset();
        }) << "nc=no shape=no langs=no names=no settings=no";
        // An unread language raises its own flag and settings but leaves shape and names settled.
        // The next row shows the same for a name.
        QTest::newRow("language pending") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = Reading{};
        }) << "nc=no shape=no langs=yes names=no settings=yes";
        QTest::newRow("name pending") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].name = Reading{};
        }) << "nc=no shape=no langs=no names=yes settings=yes";
        // The record is that of the row above plus the flag, which alone ends the wait for the
        // unread name and with it the wait for the settings.
        QTest::newRow("names floored") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].name = Reading{};
            s.subgroup_name_floored = true;
        }) << "nc=no shape=no langs=no names=no settings=no";
        for (const char* field : {"broadcast", "name", "preset", "code", "identifier"}) {
            // The setup runs later, in pending(), when the loop variable is gone, so field is
            // captured by value. The copied pointer stays valid because it points to a string
            // literal.
            QTest::addRow("%s pending", field) << StatusSetup([field](BoardStatus& s) {
                read_through(s);
                // As a QString the name is compared by its characters; == on two plain char
                // pointers would compare addresses.
                const QString f(field);
                // All branches are lvalues of one type, so r is the field inside s itself and the
                // assignment below clears that field, not a copy.
                Reading& r = f == "broadcast" ? s.broadcast : f == "name" ? s.name : f == "preset" ? s.preset
                    : f == "code" ? s.code : s.identifier;
                r = Reading{};
            }) << "nc=no shape=no langs=no names=no settings=yes";
        }
    }
    void pending()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, expected);
        BoardStatus s;
        setup(s);
        const auto yn = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
        // Joining the five flags into one text lets a failing row show the whole state, not just
        // the first flag that differs.
        QCOMPARE(QString("nc=%1 shape=%2 langs=%3 names=%4 settings=%5")
                     .arg(yn(s.not_configured()), yn(s.shape_pending()), yn(s.languages_pending()),
                          yn(s.names_pending()), yn(s.settings_pending())),
                 expected);
    }

    // The shape and what a rebuild carries over.
    void carry_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        // A dash means no value, and quotes mark text: '' is a known empty text, - is nothing
        // known.
        QTest::addColumn<QString>("expected");
        QTest::newRow("fresh") << StatusSetup([](BoardStatus&) {})
                               << "split=- mono=- split_carry=- mono_carry=- settings=(-,-,-) lang0=- name0=-";
        QTest::newRow("stereo") << StatusSetup(read_through)
                                << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // The carry exists as soon as the stream count says mono, so an unknown location gives (-)
        // and not a bare dash. The next row sets location_value, not the location reading that
        // pending_data() uses, because the carry takes the number.
        QTest::newRow("mono, location unread") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
        }) << "split=no mono=yes split_carry=- mono_carry=(-) settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        QTest::newRow("mono, location read") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
            s.streams[0].location_value = 2;
        }) << "split=no mono=yes split_carry=- mono_carry=(2) settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // The count alone decides split, as 0 is not several subgroups. Mono needs the stream
        // entry of subgroup 0, which is absent here, so it stays unknown.
        QTest::newRow("count 0 without entry") << StatusSetup([](BoardStatus& s) { s.subgroup_count = 0; })
                                               << "split=no mono=- split_carry=- mono_carry=- settings=(-,-,-) lang0=- name0=-";
        QTest::newRow("split") << StatusSetup(split_read_through)
                               << "split=yes mono=no split_carry=(('eng',1),('deu',2)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // A stereo channel is not carried into a split and shows as a dash. With the language
        // unread as well, the second pair equals that of a subgroup without any entry, as in the
        // next row.
        QTest::newRow("split, stereo second, language unread") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel_value = AUD_SRC_STEREO;
            s.streams[1].lang = Reading{};
        }) << "split=yes mono=no split_carry=(('eng',1),(-,-)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        QTest::newRow("split, subgroup 1 missing") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << "split=yes mono=no split_carry=(('eng',1),(-,-)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        QTest::newRow("language placeholder, name empty") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = placeholder(NOT_SET);
            s.streams[0].name = value("");
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0=- name0=-";
        // A failed read keeps the value it had before, so the name survives. An unrecognised
        // answer yields nothing, even when its text looks like a usable language.
        QTest::newRow("language unrecognised, name kept after a failure") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = unrecognised("eng");
            s.streams[0].name = failed(value("Main"));
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0=- name0='Main'";
        QTest::newRow("encrypted with a passphrase read") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.code = value("Secret#1");
            s.encrypted = true;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'Secret#1','00BEEF') lang0='eng' name0='Main'";
        // The passphrase is unknown here, not empty: carrying the placeholder would pass its
        // display words off as the code.
        QTest::newRow("encrypted with a placeholder") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.code = placeholder(NO_ANSWER_LINES);
            s.encrypted = true;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,-,'00BEEF') lang0='eng' name0='Main'";
        // Encryption being off outweighs the code text, so the carried passphrase is a known empty
        // one.
        QTest::newRow("encryption off whatever the code holds") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.code = value("left over");
            s.encrypted = false;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // Each dash has its own cause: an unrecognised preset, an unset encryption state, and a
        // failed identifier read with no earlier value to keep. In the next row the preset fails
        // after a good read and still gives 3.
        QTest::newRow("unrecognised preset hides its number") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.preset = unrecognised("x");
            s.encrypted.reset();
            s.identifier = failed(Reading{});
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(-,-,-) lang0='eng' name0='Main'";
        QTest::newRow("failed preset keeps its number") << StatusSetup([](BoardStatus& s) {
            read_through(s);
            s.preset = failed(s.preset);
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
    }
    void carry()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, expected);
        BoardStatus s;
        setup(s);
        QString split_carry = "-";
        if (const auto c = s.split_carry())
            split_carry = QString("((%1,%2),(%3,%4))").arg(opt((*c)[0].language), opt((*c)[0].channel),
                                                           opt((*c)[1].language), opt((*c)[1].channel));
        QString mono_carry = "-";
        if (const auto c = s.mono_carry())
            mono_carry = "(" + opt(c->location) + ")";
        const SettingsCarry settings = s.settings_carry();
        // This single arg() call fills all nine places in one pass, so a percent sign inside a
        // value would not be taken for another place.
        QCOMPARE(QString("split=%1 mono=%2 split_carry=%3 mono_carry=%4 settings=(%5,%6,%7) lang0=%8 name0=%9")
                     .arg(opt(s.split()), opt(s.mono()), split_carry, mono_carry, opt(settings.preset),
                          opt(settings.passphrase), opt(settings.identifier), opt(s.language_read(0)),
                          opt(s.name_read(0))),
                 expected);
        // These lookups outside the known subgroups must give none whatever the row has set up.
        QCOMPARE(s.language_read(5), std::nullopt);
        QCOMPARE(s.name_read(-1), std::nullopt);
        // The argument is 4294967296, whose low 32 bits are 0. A lookup that narrowed it to 32
        // bits would wrongly return the language of subgroup 0.
        QCOMPARE(s.language_read(qint64(1) << 32), std::nullopt);
    }

    void split_summary_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        // An invalid QVariant means that no summary is expected, as with an unread count or a
        // single subgroup.
        QTest::addColumn<QVariant>("summary");
        QTest::newRow("unread count") << StatusSetup([](BoardStatus&) {}) << QVariant();
        QTest::newRow("one subgroup") << StatusSetup(read_through) << QVariant();
        QTest::newRow("two subgroups") << StatusSetup(split_read_through) << QVariant(QString::fromUtf8("eng L \u00b7 deu R"));
        // A subgroup without an entry gets one Reading… in place of both its parts. When only the
        // language is unread, as in a later row, the channel still follows the word.
        QTest::newRow("subgroup 1 unread") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << QVariant(QString::fromUtf8("eng L \u00b7 Reading…"));
        // The earlier L stays and the failure note follows it inside the first part, ahead of the
        // separator, so the second subgroup reads as usual.
        QTest::newRow("channel failed") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].channel = failed(value("L"), "refused");
        }) << QVariant(QString::fromUtf8("eng L  ⚠ last read failed: refused \u00b7 deu R"));
        // A channel with no letter of its own is shown by its text, 7, instead of being left out.
        QTest::newRow("channel outside the table") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = value("7");
            s.streams[1].channel_value = 7;
        }) << QVariant(QString::fromUtf8("eng L \u00b7 deu 7"));
        QTest::newRow("language unread") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].lang = Reading{};
        }) << QVariant(QString::fromUtf8("Reading… L \u00b7 deu R"));
        // Text from the board may look like a place to fill. Inserting the language first and then
        // searching the result for the channel's place would give L L here.
        QTest::newRow("board text is not filled again") << StatusSetup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].lang = value("{channel}");
        }) << QVariant(QString::fromUtf8("{channel} L \u00b7 deu R"));
    }
    void split_summary()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QVariant, summary);
        BoardStatus s;
        setup(s);
        // The qualification is needed: inside the class the plain name finds the test slot, which
        // takes no argument and hides the function.
        const auto got = ostravel::split_summary(s);
        QCOMPARE(got ? QVariant(*got) : QVariant(), summary);
    }
};

// The guiless main runs without a display. The moc include after it is needed because the Q_OBJECT
// class is declared in this source file.
QTEST_GUILESS_MAIN(TestStatusLayout)
#include "tst_status_layout.moc"
