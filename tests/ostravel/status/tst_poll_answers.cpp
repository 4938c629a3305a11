// What each answer handler makes of the board's answers: the reading's text and marks and the
// values kept beside it, for readable, unreadable and unusual answers of every status query.
#include "support/poll_rig.h"
#include "support/status_fixtures.h"

#include "ostravel/status/queries.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Shown when an answer holds nothing to display. The tests that expect it also expect the
// placeholder mark, which tells this wording apart from text the board sent.
const QString NO_VALUE = "(the board answered with no value)";

// The state a row starts from.
void prepare(BoardStatus& status, const QString& setup)
{
    // Old values are planted by hand, without a query, so that a row can tell a value the answer
    // cleared from one it left alone. An empty setup matches no branch and leaves the fresh status
    // as it is.
    if (setup == "devices") {
        status.devices = {{0, "Old"}};
    } else if (setup == "named") {
        status.name.answered("Old", {"old"});
        status.name_last_read = "Old";
    } else if (setup == "encrypted") {
        status.encrypted = true;
    } else if (setup == "counted") {
        // The stream count sits in the entry of subgroup 0, so a row can see whether losing the
        // subgroup count also drops what was read of the subgroups.
        status.subgroup_count = 1;
        status.streams[0].stream_count_value = 1;
    } else if (setup == "listening") {
        // No single listener query owns all four values: the state answer sets the number and the
        // source, the other two set one value each. A row checks just those its own command
        // touches.
        status.sink_state_number = 2;
        status.sink_source_id = "ABC";
        status.sink_location_value = 1;
        status.sink_language_value = "eng";
    }
}

// Checks "name=value;name=value" against value_named.
void check_values(const BoardStatus& status, const QString& checks)
{
    // Empty parts are skipped, so a row with no checks passes here. A failed QCOMPARE returns from
    // this helper only, but it still marks the running test as failed.
    for (const QString& check : checks.split(';', Qt::SkipEmptyParts)) {
        // The name ends at the first '=' and the value may hold more of them: in "devices=0=USB
        // 2=I2S" the name is "devices". Comparing the whole check, not the value alone, puts the
        // name into the failure message.
        const QString name = check.section('=', 0, 0);
        QCOMPARE(name + '=' + value_named(status, name), check);
    }
}

}  // namespace

// Qt Test pairs a test function with the one of the same name plus _data and runs it once per row.
// The tests apply answers to a poller through its probe instead of sending queries, and each run
// builds its own poller, so nothing carries over from one row to the next.
class TestPollAnswers : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        // Rows stream their values in the order of these columns. In `values`, "-" is a value that
        // is unset, strings stand in single quotes and booleans read yes or no, so '' (set but
        // empty) differs from "-".
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marks");   // "p" placeholder, "u" unrecognised
        QTest::addColumn<QString>("values");  // checks of value_named

        // The rows below ask about instance 0 throughout; the answers may name another one.
        const QString name = broadcast_name(0), count = subgroups_read(0), preset = preset_read(0);
        const QString code = code_read(0), id = identifier_read(0);
        // Inputs and USB identifiers.
        QTest::newRow("inputs listed out of order") << "" << QString(INPUT_LIST)
            << QStringList{"+AUDDEVLIST: 2,I2S", "+AUDDEVLIST: 0,USB"} << "inputs" << "USB, I2S" << ""
            << "devices=0=USB 2=I2S";
        // Neither line starts with a readable index, so the reading shows the raw lines joined by
        // "; ". The list from before stays, and with it the names that an input index is looked up
        // in.
        QTest::newRow("inputs unreadable keep the list") << "devices" << QString(INPUT_LIST)
            << QStringList{"+AUDDEVLIST: USB", "+AUDDEVLIST: x,I2S"} << "inputs"
            << "+AUDDEVLIST: USB; +AUDDEVLIST: x,I2S" << "u" << "devices=0=Old";
        // No lines at all gives both marks: the text is a placeholder, and the answer is not one
        // the handler can read.
        QTest::newRow("inputs without lines") << "devices" << QString(INPUT_LIST) << QStringList{} << "inputs"
            << NO_VALUE << "pu" << "devices=0=Old";
        // The index is looked up in the device list, where the setup has 0 as "Old"; the number
        // itself is kept in source_index.
        QTest::newRow("input by a known index") << "devices" << QString(INPUT_SOURCE) << QStringList{"+AUDDEVSET: 0"}
            << "source" << "Old" << "" << "source_index=0";
        // An index missing from the list is still a good answer, so the number is shown in place
        // of a name and nothing is marked.
        QTest::newRow("input by an unknown index") << "devices" << QString(INPUT_SOURCE)
            << QStringList{"+AUDDEVSET: 3"} << "source" << "3" << "" << "source_index=3";
        QTest::newRow("input without lines") << "" << QString(INPUT_SOURCE) << QStringList{} << "source" << NO_VALUE
            << "pu" << "source_index=-";
        // Both fields are hexadecimal, with or without 0x or quotes, and are shown as four
        // upper-case digits each.
        QTest::newRow("usb id in hex forms") << "" << QString(USB_ID) << QStringList{"+USBID: 0x1915,\"530a\""}
            << "usb_id" << "1915:530A" << "" << "usb_ids=1915:530A";
        // The empty field is passed over, which leaves two; a third field with content, as in the
        // next row, makes the answer unreadable.
        QTest::newRow("usb id with an empty field") << "" << QString(USB_ID) << QStringList{"+USBID: 1915,,530A"}
            << "usb_id" << "1915:530A" << "" << "usb_ids=1915:530A";
        QTest::newRow("usb id of three fields") << "" << QString(USB_ID) << QStringList{"+USBID: 1915,530A,1"}
            << "usb_id" << "+USBID: 1915,530A,1" << "u" << "usb_ids=-";
        // One identifier on each line is not put together into a pair, although the two would make
        // one.
        QTest::newRow("usb id of two lines") << "" << QString(USB_ID) << QStringList{"+USBID: 1915", "+USBID: 530A"}
            << "usb_id" << "+USBID: 1915; +USBID: 530A" << "u" << "usb_ids=-";
        // 10000 in hexadecimal is 65536, one more than the 16 bits of a USB identifier hold.
        QTest::newRow("usb id above FFFF") << "" << QString(USB_ID) << QStringList{"+USBID: 1915,10000"}
            << "usb_id" << "+USBID: 1915,10000" << "u" << "usb_ids=-";
        QTest::newRow("usb id without lines") << "" << QString(USB_ID) << QStringList{} << "usb_id" << NO_VALUE
            << "pu" << "usb_ids=-";
        // Names and the subgroup count.
        QTest::newRow("name") << "" << name << QStringList{"+PBSRCCONF: 0,NAME,Hall A"} << "name" << "Hall A" << ""
            << "name_last_read='Hall A'";
        QTest::newRow("name tag in lower case") << "" << name << QStringList{"+PBSRCCONF: 0,name,Hall A"} << "name"
            << "Hall A" << "" << "name_last_read='Hall A'";
        // Quotes may surround the tag as well as the value, and a comma inside them belongs to the
        // value instead of starting a field.
        QTest::newRow("name tag quoted") << "" << name << QStringList{"+PBSRCCONF: 0,\"Name\",\"Hall, A\""} << "name"
            << "Hall, A" << "" << "name_last_read='Hall, A'";
        // The tag matches but its value is empty: a readable answer saying there is no name, so
        // name_last_read loses "Old" and only the placeholder mark is set.
        QTest::newRow("name empty") << "named" << name << QStringList{"+PBSRCCONF: 0,NAME,"} << "name" << NO_VALUE
            << "p" << "name_last_read=-";
        // An answer under another tag says nothing about the name, so unlike an empty name it
        // leaves name_last_read alone.
        QTest::newRow("name under another tag") << "named" << name << QStringList{"+PBSRCCONF: 0,SUBGROUPS,2"}
            << "name" << "+PBSRCCONF: 0,SUBGROUPS,2" << "u" << "name_last_read='Old'";
        // The instance number in the answer is not compared with the one asked for: 5 is accepted
        // for a query about 0. Subgroup and stream numbers are compared, as rows further down
        // show.
        QTest::newRow("name of another instance") << "" << name << QStringList{"+PBSRCCONF: 5,NAME,Far"} << "name"
            << "Far" << "" << "name_last_read='Far'";
        // An empty device name is shown as empty text without a mark, where an empty broadcast
        // name becomes a placeholder.
        QTest::newRow("device name empty") << "" << QString(DEVICE_NAME) << QStringList{"+BTDEVNAME: \"\""}
            << "device_name" << "" << "" << "";
        // Without quotes the comma splits the name into two fields, and the handler does not join
        // them again.
        QTest::newRow("device name of two fields") << "" << QString(DEVICE_NAME) << QStringList{"+BTDEVNAME: a,b"}
            << "device_name" << "+BTDEVNAME: a,b" << "u" << "";
        // The text keeps the board's spelling while the value is the number: "0x2" is shown and 2
        // is stored.
        QTest::newRow("count in hex") << "" << count << QStringList{"+PBSRCCONF: 0,SUBGROUPS,0x2"} << "subgroups"
            << "0x2" << "" << "subgroup_count=2";
        // An unreadable count unsets the number but leaves the subgroup entries, so the stream
        // count planted by the setup is still 1 afterwards.
        QTest::newRow("count in words") << "counted" << count << QStringList{"+PBSRCCONF: 0,SUBGROUPS,two"}
            << "subgroups" << "+PBSRCCONF: 0,SUBGROUPS,two" << "u" << "subgroup_count=-;sg0.stream_count_value=1";
        // Settings.
        QTest::newRow("preset without lines") << "" << preset << QStringList{} << "preset" << NO_VALUE << "pu"
            << "preset_value=-";
        // Neither line is preferred over the other: a setting has to come as one line, or its
        // value stays unset.
        QTest::newRow("preset of two lines") << "" << preset
            << QStringList{"+PBSRCCONF: 0,PRESET,1", "+PBSRCCONF: 0,PRESET,2"} << "preset"
            << "+PBSRCCONF: 0,PRESET,1; +PBSRCCONF: 0,PRESET,2" << "u" << "preset_value=-";
        QTest::newRow("preset tag in lower case") << "" << preset << QStringList{"+PBSRCCONF: 0,preset,3"} << "preset"
            << "3" << "" << "preset_value=3";
        QTest::newRow("preset tag quoted, value in hex") << "" << preset << QStringList{"+PBSRCCONF: 0,\"preset\",0x2"}
            << "preset" << "0x2" << "" << "preset_value=2";
        // An empty passphrase has a meaning of its own, so it gets its own wording with the
        // placeholder mark, and `encrypted` becomes a definite no.
        QTest::newRow("code empty") << "" << code << QStringList{"+PBSRCCONF: 0,CODE,\"\""} << "code"
            << "encryption off" << "p" << "encrypted=no";
        QTest::newRow("code set") << "" << code << QStringList{"+PBSRCCONF: 0,CODE,\"pass,word\""} << "code"
            << "pass,word" << "" << "encrypted=yes";
        // The setup has encryption on. After an unreadable answer it is unset, neither yes nor no,
        // so the old state is not shown as current.
        QTest::newRow("code unreadable") << "encrypted" << code << QStringList{"+PBSRCCONF: 0,ID,1"} << "code"
            << "+PBSRCCONF: 0,ID,1" << "u" << "encrypted=-";
        // Identifiers are padded with zeros to six digits and put in upper case: 1a becomes
        // 00001A.
        QTest::newRow("identifier padded") << "" << id << QStringList{"+PBSRCCONF: 0,ID,1a"} << "identifier"
            << "00001A" << "" << "";
        QTest::newRow("identifier of six digits") << "" << id << QStringList{"+PBSRCCONF: 0,ID,123456"}
            << "identifier" << "123456" << "" << "";
        QTest::newRow("identifier quoted") << "" << id << QStringList{"+PBSRCCONF: 0,ID,\"abcdef\""} << "identifier"
            << "ABCDEF" << "" << "";
        // Six digits are the most an identifier may have; a longer one is rejected whole and not
        // cut.
        QTest::newRow("identifier of seven digits") << "" << id << QStringList{"+PBSRCCONF: 0,ID,1234567"}
            << "identifier" << "+PBSRCCONF: 0,ID,1234567" << "u" << "";
        // The 0x prefix that counts and USB identifiers accept is refused here.
        QTest::newRow("identifier with 0x") << "" << id << QStringList{"+PBSRCCONF: 0,ID,0x12"} << "identifier"
            << "+PBSRCCONF: 0,ID,0x12" << "u" << "";
        // An empty identifier is unreadable, not a placeholder, so the raw line is shown.
        QTest::newRow("identifier empty") << "" << id << QStringList{"+PBSRCCONF: 0,ID,"} << "identifier"
            << "+PBSRCCONF: 0,ID," << "u" << "";
        // Subgroups and streams.
        QTest::newRow("language empty") << "" << subgroup_lang(0, 0) << QStringList{"+PBGRPCONF: 0,0,LANG,"}
            << "sg0.lang" << NO_VALUE << "p" << "";
        // An empty name is shown as it is, while the empty language of the row before becomes a
        // placeholder.
        QTest::newRow("stream name empty") << "" << subgroup_name(0, 0) << QStringList{"+PBGRPCONF: 0,0,NAME,"}
            << "sg0.name" << "" << "" << "";
        // The query was about subgroup 1 and the answer names subgroup 0, so its language must not
        // end up under sg1.
        QTest::newRow("language of the other subgroup") << "" << subgroup_lang(0, 1)
            << QStringList{"+PBGRPCONF: 0,0,LANG,eng"} << "sg1.lang" << "+PBGRPCONF: 0,0,LANG,eng" << "u" << "";
        // A channel number is stored and shown just as the board gives it.
        QTest::newRow("channel 7") << "" << subgroup_channel(0, 1) << QStringList{"+PBGRPCONF: 0,1,AUD_SRC,7"}
            << "sg1.channel" << "7" << "" << "sg1.channel_value=7";
        QTest::newRow("channel unreadable") << "" << subgroup_channel(0, 0) << QStringList{"+PBGRPCONF: 0,0,AUD_SRC,L"}
            << "sg0.channel" << "+PBGRPCONF: 0,0,AUD_SRC,L" << "u" << "sg0.channel_value=-";
        QTest::newRow("location of stream 0") << "" << stream_location(0, 0, 0)
            << QStringList{"+PBSTRMCONF: 0,0,0,LOC,2"} << "sg0.location" << "2" << "" << "sg0.location_value=2";
        // The stream number has to match too: the answer names stream 1 where stream 0 was asked
        // for, and the location stays unset.
        QTest::newRow("location of stream 1") << "" << stream_location(0, 0, 0)
            << QStringList{"+PBSTRMCONF: 0,0,1,LOC,2"} << "sg0.location" << "+PBSTRMCONF: 0,0,1,LOC,2" << "u"
            << "sg0.location_value=-";
        // The listener.
        QTest::newRow("sink state with its source") << "" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: 0,2,Streaming,ABC"} << "sink_state" << "Streaming" << ""
            << "sink_state_number=2;sink_source_id='ABC'";
        // The setup holds source "ABC". An answer without a fourth field must clear it, or the new
        // state would appear with the source of the old one.
        QTest::newRow("sink state without a source") << "listening" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: 0,5,SEARCHING"} << "sink_state" << "SEARCHING" << ""
            << "sink_state_number=5;sink_source_id=-";
        // A fourth field that is there but empty counts as no source, the same as a missing one.
        QTest::newRow("sink state with an empty source") << "listening" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: 0,5,SEARCHING,"} << "sink_state" << "SEARCHING" << ""
            << "sink_source_id=-";
        // A state word may not be a number. The whole line is then unreadable, and both the number
        // and the source of the earlier state are dropped.
        QTest::newRow("sink state word a number") << "listening" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: 0,2,3"} << "sink_state" << "+PBSNKSTATE: 0,2,3" << "u"
            << "sink_state_number=-;sink_source_id=-";
        QTest::newRow("sink state of two fields") << "" << QString(SINK_STATE) << QStringList{"+PBSNKSTATE: 0,2"}
            << "sink_state" << "+PBSNKSTATE: 0,2" << "u" << "sink_state_number=-";
        // The first field has to be a number although its value is not kept.
        QTest::newRow("sink state not numbered") << "" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: x,2,IDLE"} << "sink_state" << "+PBSNKSTATE: x,2,IDLE" << "u"
            << "sink_state_number=-";
        // Two equal lines are refused like two different ones; the handler does not look for
        // duplicates.
        QTest::newRow("sink state of two lines") << "" << QString(SINK_STATE)
            << QStringList{"+PBSNKSTATE: 0,2,IDLE", "+PBSNKSTATE: 0,2,IDLE"} << "sink_state"
            << "+PBSNKSTATE: 0,2,IDLE; +PBSNKSTATE: 0,2,IDLE" << "u" << "sink_state_number=-";
        QTest::newRow("side left") << "" << QString(SINK_LOCATION) << QStringList{"+PBSNKCONF: LOC,1"}
            << "sink_location" << "Left" << "" << "sink_location_value=1";
        // Side 0 is a real setting with its own label, "Any", so no mark is set.
        QTest::newRow("side any") << "" << QString(SINK_LOCATION) << QStringList{"+PBSNKCONF: \"loc\",0"}
            << "sink_location" << "Any" << "" << "sink_location_value=0";
        // A side without a label is shown by its number, and the number is still stored.
        QTest::newRow("side 5") << "" << QString(SINK_LOCATION) << QStringList{"+PBSNKCONF: LOC,5"}
            << "sink_location" << "5" << "" << "sink_location_value=5";
        // The 1 under LANG must not be taken for a side; the side planted by the setup is unset.
        QTest::newRow("side under another tag") << "listening" << QString(SINK_LOCATION)
            << QStringList{"+PBSNKCONF: LANG,1"} << "sink_location" << "+PBSNKCONF: LANG,1" << "u"
            << "sink_location_value=-";
        // An empty language is a choice, "any", and not an unknown: the value is set to an empty
        // string, where an answer without lines unsets it.
        QTest::newRow("language any") << "" << QString(SINK_LANGUAGE) << QStringList{"+PBSNKCONF: LANG,\"\""}
            << "sink_language" << "any" << "p" << "sink_language_value=''";
        QTest::newRow("language named") << "" << QString(SINK_LANGUAGE) << QStringList{"+PBSNKCONF: LANG,deu"}
            << "sink_language" << "deu" << "" << "sink_language_value='deu'";
        // In this row and the next two, an answer without lines clears the listener's old values,
        // whereas the input list above survives one.
        QTest::newRow("listener without lines") << "listening" << QString(SINK_STATE) << QStringList{}
            << "sink_state" << NO_VALUE << "pu" << "sink_state_number=-;sink_source_id=-";
        QTest::newRow("side without lines") << "listening" << QString(SINK_LOCATION) << QStringList{}
            << "sink_location" << NO_VALUE << "pu" << "sink_location_value=-";
        QTest::newRow("language without lines") << "listening" << QString(SINK_LANGUAGE) << QStringList{}
            << "sink_language" << NO_VALUE << "pu" << "sink_language_value=-";
    }

    void answers()
    {
        QFETCH(QString, setup);
        QFETCH(QString, command);
        QFETCH(QStringList, lines);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, marks);
        QFETCH(QString, values);

        StatusPoller poller;
        PollerProbe probe(poller);
        // The setup has to come before the answer, as many rows check what the answer does to
        // values already there.
        prepare(probe.status(), setup);
        QVERIFY(probe.apply(command, answered("OK", lines)));
        const Reading& reading = reading_named(probe.status(), field);
        // The fallback keeps an unset text apart from an empty one, which some rows expect.
        QCOMPARE(reading.text.value_or("<none>"), text);
        QCOMPARE(reading.placeholder, marks.contains('p'));
        QCOMPARE(reading.unrecognised, marks.contains('u'));
        // The lines are kept as received, even when the text shown is a label or a padded form of
        // them.
        QCOMPARE(reading.raw, lines);
        // An answer that ended in OK is not a failure, however unreadable its lines are; the
        // unrecognised mark covers that case.
        QVERIFY(!reading.error);
        check_values(probe.status(), values);
    }

    // A refusal after a good answer leaves the text and every value as they were.
    void refusals_keep_values_data()
    {
        // `values` are checked after the refusal only. They start out unset, so a row passes only
        // if the good answer set them and the refusal left them.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("good");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("values");
        QTest::newRow("preset") << preset_read(0) << QStringList{"+PBSRCCONF: 0,PRESET,2"} << "preset" << "preset_value=2";
        QTest::newRow("code") << code_read(0) << QStringList{"+PBSRCCONF: 0,CODE,abc"} << "code" << "encrypted=yes";
        QTest::newRow("name") << broadcast_name(0) << QStringList{"+PBSRCCONF: 0,NAME,Hall"} << "name"
                              << "name_last_read='Hall'";
        QTest::newRow("count") << subgroups_read(0) << QStringList{"+PBSRCCONF: 0,SUBGROUPS,1"} << "subgroups"
                               << "subgroup_count=1";
        QTest::newRow("usb id") << QString(USB_ID) << QStringList{"+USBID: 1915,530A"} << "usb_id"
                                << "usb_ids=1915:530A";
        QTest::newRow("sink state") << QString(SINK_STATE) << QStringList{"+PBSNKSTATE: 0,2,STREAMING,AB"}
                                    << "sink_state" << "sink_state_number=2;sink_source_id='AB'";
        QTest::newRow("side") << QString(SINK_LOCATION) << QStringList{"+PBSNKCONF: LOC,2"} << "sink_location"
                              << "sink_location_value=2";
        QTest::newRow("language") << QString(SINK_LANGUAGE) << QStringList{"+PBSNKCONF: LANG,fra"} << "sink_language"
                                  << "sink_language_value='fra'";
        QTest::newRow("channel") << subgroup_channel(0, 0) << QStringList{"+PBGRPCONF: 0,0,AUD_SRC,2"} << "sg0.channel"
                                 << "sg0.channel_value=2";
    }

    void refusals_keep_values()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, good);
        QFETCH(QString, field);
        QFETCH(QString, values);
        StatusPoller poller;
        PollerProbe probe(poller);
        probe.apply(command, answered("OK", good));
        // Copied before the refusal, because the reading is live and the second answer works on
        // the same object.
        const QString text = *reading_named(probe.status(), field).text;
        probe.apply(command, answered("+CME ERROR: 5"));
        const Reading& reading = reading_named(probe.status(), field);
        // The refusal is recorded beside the old answer: text and raw lines stay those of the good
        // one, and only the error is new.
        QCOMPARE(*reading.text, text);
        QCOMPARE(reading.raw, good);
        QCOMPARE(reading.error, QString("A write to the board's settings storage failed. (EIO 5)"));
        check_values(probe.status(), values);
    }

    // The subgroup entries survive only while the count stays the same, as a changed count means
    // that the subgroups themselves changed.
    void subgroup_counts_in_a_row()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        BoardStatus& status = probe.status();
        const auto count_of = [&](const char* n) {
            probe.apply(subgroups_read(0), answered("OK", {QString("+PBSRCCONF: 0,SUBGROUPS,") + n}));
        };
        // A subgroup read before any count is known. Going from no count to 2 is a change as well,
        // so the entry goes.
        status.streams[0].stream_count_value = 1;
        count_of("2");
        QVERIFY2(status.streams.empty(), "the first count empties the subgroups");
        status.streams[0].stream_count_value = 1;
        // The same count again is no change, so the entry just planted stays; the step from 2 to 1
        // below removes it.
        count_of("2");
        QCOMPARE(status.streams.size(), size_t(1));
        count_of("1");
        QVERIFY(status.streams.empty());
        QCOMPARE(status.subgroup_count, 1);
    }

    void stream_counts_in_a_row()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        // This reference is used to the end of the test, so a new stream count has to reset the
        // entry in place; a new subgroup count removes entries instead.
        StreamStatus& stream = probe.status().streams[0];
        // Plants the text and the number together, since a reset has to clear both: a number left
        // behind would outlive the text it belongs to.
        const auto location_read = [&] {
            stream.location.answered("1", {"loc"});
            stream.location_value = 1;
        };
        const auto count_of = [&](const char* n) {
            probe.apply(subgroup_streams(0, 0), answered("OK", {QString("+PBGRPCONF: 0,0,STREAMS,") + n}));
        };
        location_read();
        count_of("2");
        QVERIFY2(!stream.location.text && !stream.location_value, "the first count resets the location");
        location_read();
        // A repeated count keeps the location; the first count, and the change from 2 to 1, clear
        // it.
        count_of("2");
        QCOMPARE(stream.location.text, QString("1"));
        QCOMPARE(stream.location_value, 1);
        count_of("1");
        QVERIFY(!stream.location.text && !stream.location_value);
        QCOMPARE(stream.stream_count_value, 1);
    }

    // The selected input is shown by the name the newest list gives it, keeping its own lines;
    // a failure beside it goes, and an input shown unrecognised or not yet read is left alone.
    void the_selected_input_follows_the_list()
    {
        StatusPoller poller;
        PollerProbe probe(poller);
        BoardStatus& status = probe.status();
        // No list has been read yet, so the index is shown as a number until the list below names
        // it.
        probe.apply(INPUT_SOURCE, answered("OK", {"+AUDDEVSET: 2"}));
        QCOMPARE(status.source.text, QString("2"));
        // The refusal puts an error beside the "2"; the next list has to remove it along with
        // renaming the input.
        probe.apply(INPUT_SOURCE, answered("ERROR"));
        probe.apply(INPUT_LIST, answered("OK", {"+AUDDEVLIST: 2,Line in"}));
        QCOMPARE(status.source.text, QString("Line in"));
        QCOMPARE(status.source.raw, QStringList{"+AUDDEVSET: 2"});
        QVERIFY(!status.source.error);

        // The list can also take a name away: device 2 is still there but nameless, so the text
        // becomes the placeholder and not the number.
        probe.apply(INPUT_LIST, answered("OK", {"+AUDDEVLIST: 2,"}));
        QCOMPARE(status.source.text, NO_VALUE);
        QVERIFY2(status.source.placeholder, "an empty device name is no value");

        // "none" is no index, so the reading no longer points at a device. The list that follows
        // names device 2, the index read earlier, and must not bring it back.
        probe.apply(INPUT_SOURCE, answered("OK", {"+AUDDEVSET: none"}));
        probe.apply(INPUT_LIST, answered("OK", {"+AUDDEVLIST: 2,USB"}));
        QCOMPARE(status.source.text, QString("+AUDDEVSET: none"));
        QVERIFY(status.source.unrecognised);

        // On a poller that never read its input, a list alone must not make one up, even if it has
        // a single device.
        StatusPoller unread;
        PollerProbe fresh(unread);
        fresh.apply(INPUT_LIST, answered("OK", {"+AUDDEVLIST: 0,USB"}));
        QVERIFY(!fresh.status().source.text);
    }
};

// Runs the tests under a QCoreApplication, without a GUI. The moc file is included below because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPollAnswers)
#include "tst_poll_answers.moc"
