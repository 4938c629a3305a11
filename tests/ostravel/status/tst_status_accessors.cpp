/*
 * Pins down what a BoardStatus answers about itself: its state, what is still being read, what a
 * rebuild carries over, and how a split or a name is shown. No poller or board takes part. The
 * helpers build readings for each kind of outcome, and from those whole records, which a row's
 * setup function then bends into the case it wants. Each test applies that function to an empty
 * record and asks the accessors. Several tests print the answers into one line of text, so a row
 * fixes a group of accessors together and a failure shows them side by side.
 */
#include "ostravel/status/record.h"
#include "ostravel/status/vocabulary.h"

#include <QtTest>

#include <functional>

using namespace ostravel;

using Setup = std::function<void(BoardStatus&)>;
// Lets QtTest keep a std::function in a table column. It must stand at global scope and ahead of
// the first addColumn<Setup>().
Q_DECLARE_METATYPE(Setup)

namespace {

// An answer the board gave and the parser accepted. The flag makes an empty text count as read,
// which the listener language row below relies on; whether an accessor then hands out the empty
// text is its own decision.
Reading value(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {text}, AnswerFlag::EmptyIsAValue);
    return r;
}

Reading placeholder(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {}, AnswerFlag::Placeholder);
    return r;
}

// The board answered, but not in a form that was understood. That ends the wait for the reading,
// while a number stored next to it has to be ignored.
Reading unrecognised(const QString& text)
{
    Reading r;
    r.responded = true;
    r.answered(text, {text}, AnswerFlag::Unrecognised);
    return r;
}

// Takes the reading by value and adds an error, so an earlier answer survives:
// failed(value("Main")) still yields the name Main, while failed(Reading{}) was never answered. It
// marks the board as having responded, which timed_out() below does not.
Reading failed(Reading r, const QString& error = QStringLiteral("refused"))
{
    r.error = error;
    r.responded = true;
    return r;
}

// The number of misses decides whether the reading is still pending: the split rows further down
// expect 2 to be waited for and 3 to count as settled.
Reading timed_out(int times)
{
    Reading r;
    r.error = QStringLiteral("the board did not answer");
    r.unanswered = times;
    return r;
}

QString opt(const std::optional<qint64>& v)
{
    return v ? QString::number(*v) : QStringLiteral("-");
}

// The quotes keep an empty string apart from no string: a passphrase of '' means encryption is
// off, a bare - means it isn't known.
QString opt(const std::optional<QString>& v)
{
    return v ? "'" + *v + "'" : QStringLiteral("-");
}

QString opt(const std::optional<bool>& v)
{
    return v ? (*v ? QStringLiteral("yes") : QStringLiteral("no")) : QStringLiteral("-");
}

// A configured Source: one subgroup read through, every setting read.
void read_through(BoardStatus& s)
{
    // The record keeps the text shown and the parsed number as separate fields, and nothing here
    // links them. A setup that changes one must change the other too, unless the mismatch is the
    // point of the row.
    s.broadcast = value("IDLE");
    s.broadcast_number = 0;
    s.name = value("Hall");
    s.subgroups = value("1");
    s.subgroup_count = 1;
    StreamStatus& e = s.streams[0];
    e.lang = value("eng");
    e.name = value("Main");
    e.channel = value("LR");
    e.channel_value = AUD_SRC_STEREO;
    e.stream_count = value("2");
    // Two streams in one subgroup make this neither split nor mono, so no stream location is
    // waited for.
    e.stream_count_value = 2;
    s.preset = value("3");
    s.preset_value = 3;
    // The placeholder alone doesn't say that encryption is off; the flag on the next line does,
    // and it turns the carried passphrase into an empty string.
    s.code = placeholder(ENCRYPTION_OFF);
    s.encrypted = false;
    s.identifier = value("00BEEF");
}

// Builds on read_through() and turns its one subgroup into the left half. Subgroup 1 gets no
// stream count, because a split is settled by its channels.
void split_read_through(BoardStatus& s)
{
    read_through(s);
    s.subgroups = value("2");
    s.subgroup_count = 2;
    s.streams[0].channel = value("L");
    s.streams[0].channel_value = AUD_SRC_LEFT;
    StreamStatus& e = s.streams[1];
    e.lang = value("deu");
    e.name = value("Zweit");
    e.channel = value("R");
    e.channel_value = AUD_SRC_RIGHT;
}

// Leaves the preset, the code and the identifier unread, so settings still count as pending until
// a row fills them in.
void absent_instance(BoardStatus& s)
{
    s.instance_missing = true;
    s.broadcast = placeholder(NOT_CONFIGURED);
    s.name = placeholder(NOT_CONFIGURED);
    s.subgroups = placeholder(NOT_CONFIGURED);
}

}  // namespace

// A row holds a function instead of a record. It runs on a new BoardStatus inside the test, so no
// row sees what another has changed.
class TestStatusAccessors : public QObject
{
    Q_OBJECT
private slots:
    // Broadcast and listener state, as the panel and the board rows ask it.
    void state_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("expected");  // key streaming known sink-key synced found listener
        QTest::newRow("fresh") << Setup([](BoardStatus&) {}) << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
        // A placeholder in the broadcast reading blocks the number beside it, so there is no key.
        // It is still an answer, which is enough for known().
        QTest::newRow("placeholder hides the number") << Setup([](BoardStatus& s) {
            s.broadcast = placeholder(NOT_CONFIGURED);
            s.broadcast_number = 2;
        }) << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // When word and number disagree the number decides: IDLE with 2 is reported as key 2 and
        // as streaming. Without a number, the next row gets the same key from the word STREAMING.
        QTest::newRow("number wins over word") << Setup([](BoardStatus& s) {
            s.broadcast = value("IDLE");
            s.broadcast_number = 2;
        }) << "key=2 streaming=yes known=yes sink=- synced=no found=- listener=yes";
        QTest::newRow("word alone") << Setup([](BoardStatus& s) { s.broadcast = value("STREAMING"); })
                                    << "key=2 streaming=yes known=yes sink=- synced=no found=- listener=yes";
        QTest::newRow("unknown word") << Setup([](BoardStatus& s) { s.broadcast = value("PAUSED"); })
                                      << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // A refusal is a response as well, so one failed reading is enough for known(), though no
        // value was ever read.
        QTest::newRow("known from an error alone") << Setup([](BoardStatus& s) { s.inputs = failed(Reading{}); })
                                                   << "key=- streaming=no known=yes sink=- synced=no found=- listener=yes";
        // The number 2 is ignored because its reading wasn't understood. Known stays no in the
        // listener rows from here on: the sink's readings don't count towards it.
        QTest::newRow("unrecognised listener state") << Setup([](BoardStatus& s) {
            s.sink_state = unrecognised("garbage");
            s.sink_state_number = 2;
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
        // The source id is set but must not be reported: an idle listener has found nothing.
        QTest::newRow("idle listener") << Setup([](BoardStatus& s) {
            s.sink_state = value("IDLE");
            s.sink_state_number = IDLE_NUMBER;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=0 synced=no found=- listener=yes";
        // Searching is the one state in the table that counts as synced while the id is still
        // withheld.
        QTest::newRow("searching listener found nothing") << Setup([](BoardStatus& s) {
            s.sink_state = value("SEARCHING");
            s.sink_state_number = SEARCHING_NUMBER;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=5 synced=yes found=- listener=yes";
        for (int n : {STARTING_NUMBER, STREAMING_NUMBER, STOPPED_NUMBER, NOMATCH_NUMBER}) {
            // The number is captured by value, since the function runs in the test slot, long
            // after this loop has ended.
            QTest::addRow("listener state %d", n) << Setup([n](BoardStatus& s) {
                s.sink_state = value("X");
                s.sink_state_number = n;
                s.sink_source_id = "1A2B3C";
            }) << QString("key=- streaming=no known=no sink=%1 synced=yes found='1A2B3C' listener=yes").arg(n);
        }
        // An unlisted number is still passed on as the key, but counts neither as synced nor as a
        // found source.
        QTest::newRow("listener state outside the table") << Setup([](BoardStatus& s) {
            s.sink_state = value("X");
            s.sink_state_number = 6;
            s.sink_source_id = "1A2B3C";
        }) << "key=- streaming=no known=no sink=6 synced=no found=- listener=yes";
        QTest::newRow("floored listener settings never pending") << Setup([](BoardStatus& s) {
            s.sink_config_floored = true;
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=no";
        // A failed reading and an empty answer are both settled, so nothing is pending. In the
        // next row the unread language alone is enough to keep the listener pending.
        QTest::newRow("side failed, language read") << Setup([](BoardStatus& s) {
            s.sink_location = failed(Reading{});
            s.sink_language = value("");
        }) << "key=- streaming=no known=no sink=- synced=no found=- listener=no";
        QTest::newRow("language unread") << Setup([](BoardStatus& s) { s.sink_location = value("1"); })
                                         << "key=- streaming=no known=no sink=- synced=no found=- listener=yes";
    }
    void state()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, expected);
        BoardStatus s;
        setup(s);
        // The plain bools are wrapped because opt() has three overloads that a bool could convert
        // to, and the call would be ambiguous.
        const QString got = QString("key=%1 streaming=%2 known=%3 sink=%4 synced=%5 found=%6 listener=%7")
                                .arg(opt(s.broadcast_key()), opt(std::optional<bool>(s.streaming())),
                                     opt(std::optional<bool>(s.known())), opt(s.sink_state_key()),
                                     opt(std::optional<bool>(s.sink_synced())), opt(s.sink_found_source()),
                                     opt(std::optional<bool>(s.listener_pending())));
        QCOMPARE(got, expected);
    }

    void unpolled_created_instance_data()
    {
        // An invalid QVariant stands for no value in these columns; num below turns it into
        // nullopt.
        QTest::addColumn<QVariant>("polled");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<QVariant>("created");
        QTest::addColumn<QVariant>("expected");
        // The created instance is reported when it differs from the polled one and the polled one
        // shows a placeholder. Here 0 is polled and 1 was created, so the answer is 1. Each later
        // row breaks one of the conditions and gets nothing.
        QTest::newRow("created 1 while 0 shows a placeholder") << QVariant(0) << true << QVariant(1) << QVariant(1);
        QTest::newRow("nothing created") << QVariant(0) << true << QVariant() << QVariant();
        QTest::newRow("nothing polled yet") << QVariant() << true << QVariant(1) << QVariant();
        QTest::newRow("created is polled") << QVariant(1) << true << QVariant(1) << QVariant();
        QTest::newRow("polled shows a real state") << QVariant(0) << false << QVariant(1) << QVariant();
    }
    void unpolled_created_instance()
    {
        QFETCH(QVariant, polled);
        QFETCH(bool, placeholder);
        QFETCH(QVariant, created);
        QFETCH(QVariant, expected);
        const auto num = [](const QVariant& v) {
            return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
        };
        BoardStatus s;
        s.polled_instance = num(polled);
        // The leading :: is needed because the local bool of the same name hides the helper
        // function.
        s.broadcast = placeholder ? ::placeholder(NOT_CONFIGURED) : value("IDLE");
        // Qualified because inside this class the bare name means the test slot.
        QCOMPARE(ostravel::unpolled_created_instance(s, num(created)), num(expected));
    }

    // What is still being read, in the order the Source start builder and validator ask.
    void pending_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("expected");  // not_configured shape languages names settings
        // Languages and names aren't pending yet on an empty record: until the count is known,
        // just the shape and the settings are waited for.
        QTest::newRow("fresh") << Setup([](BoardStatus&) {}) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("read through") << Setup(read_through) << "nc=no shape=no langs=no names=no settings=no";
        QTest::newRow("absent instance, everything else unread")
            << Setup(absent_instance) << "nc=yes shape=no langs=no names=no settings=yes";
        // Placeholders settle the three remaining settings, so nothing is left to wait for.
        QTest::newRow("absent instance, settings read") << Setup([](BoardStatus& s) {
            absent_instance(s);
            s.preset = placeholder(NOT_CONFIGURED);
            s.code = placeholder(NOT_CONFIGURED);
            s.identifier = placeholder(NOT_CONFIGURED);
        }) << "nc=yes shape=no langs=no names=no settings=no";
        // The placeholder text survives the failure, but an instance whose latest read failed is
        // no longer reported as not configured. The shape still isn't waited for.
        QTest::newRow("absent instance whose latest read failed") << Setup([](BoardStatus& s) {
            absent_instance(s);
            s.broadcast = failed(s.broadcast);
        }) << "nc=no shape=no langs=no names=no settings=yes";
        // The record has no entry for subgroup 2, and still nothing is pending: a count above 2 is
        // treated like a split in two.
        QTest::newRow("count 3 looks at two subgroups") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.subgroup_count = 3;
        }) << "nc=no shape=no langs=no names=no settings=no";
        // The count is settled, but the shape still needs the entry of subgroup 0, which this row
        // removes.
        QTest::newRow("count 0 waits for subgroup 0") << Setup([](BoardStatus& s) {
            read_through(s);
            s.subgroup_count = 0;
            s.streams.clear();
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        // A missing entry counts as unread in every respect, so the shape, the languages and the
        // names all wait for it.
        QTest::newRow("split, subgroup 1 missing") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << "nc=no shape=yes langs=yes names=yes settings=yes";
        // One time-out short of the limit. With a third, in the next row, the channel counts as
        // settled even though it has no value.
        QTest::newRow("split, channel of 1 pending") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = timed_out(2);
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("split, channel of 1 settled after three time-outs") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = timed_out(3);
        }) << "nc=no shape=no langs=no names=no settings=no";
        QTest::newRow("stereo ignores the location") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].location = Reading{};
        }) << "nc=no shape=no langs=no names=no settings=no";
        // With one stream the location decides the shape, so it has to be read. The row above has
        // two streams and the same unread location, and waits for nothing.
        QTest::newRow("mono waits for the location") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        QTest::newRow("mono with location read") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
            s.streams[0].location = value("1");
        }) << "nc=no shape=no langs=no names=no settings=no";
        // The value 2 is still in the record, but the reading beside it is empty, and the reading
        // decides whether something is pending.
        QTest::newRow("stream count pending") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count = Reading{};
        }) << "nc=no shape=yes langs=no names=no settings=yes";
        // The count was answered in a form that gave no number. Waiting on would never end, so the
        // shape counts as settled.
        QTest::newRow("count settled without a number") << Setup([](BoardStatus& s) {
            read_through(s);
            s.subgroups = unrecognised("x");
            s.subgroup_count.reset();
        }) << "nc=no shape=no langs=no names=no settings=no";
        // Settings turn pending along with the language, as they do in each row where the shape,
        // the languages or the names are pending.
        QTest::newRow("language pending") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = Reading{};
        }) << "nc=no shape=no langs=yes names=no settings=yes";
        QTest::newRow("name pending") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].name = Reading{};
        }) << "nc=no shape=no langs=no names=yes settings=yes";
        // A floored name stays unread on this firmware, so waiting for it would block for good.
        QTest::newRow("names floored") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].name = Reading{};
            s.subgroup_name_floored = true;
        }) << "nc=no shape=no langs=no names=no settings=no";
        // The broadcast state and its name belong to the settings too. Each pass clears one
        // reading of a complete record and expects settings alone to become pending.
        for (const char* field : {"broadcast", "name", "preset", "code", "identifier"}) {
            QTest::addRow("%s pending", field) << Setup([field](BoardStatus& s) {
                read_through(s);
                const QString f(field);
                Reading& r = f == "broadcast" ? s.broadcast : f == "name" ? s.name : f == "preset" ? s.preset
                    : f == "code" ? s.code : s.identifier;
                r = Reading{};
            }) << "nc=no shape=no langs=no names=no settings=yes";
        }
    }
    void pending()
    {
        QFETCH(Setup, setup);
        QFETCH(QString, expected);
        BoardStatus s;
        setup(s);
        const auto yn = [](bool b) { return b ? QStringLiteral("yes") : QStringLiteral("no"); };
        QCOMPARE(QString("nc=%1 shape=%2 langs=%3 names=%4 settings=%5")
                     .arg(yn(s.not_configured()), yn(s.shape_pending()), yn(s.languages_pending()),
                          yn(s.names_pending()), yn(s.settings_pending())),
                 expected);
    }

    // The shape and what a rebuild carries over.
    void carry_data()
    {
        QTest::addColumn<Setup>("setup");
        // A bare - for a carry means there is none. A carry that exists but lacks a value shows
        // the dash inside brackets, as in mono_carry=(-).
        QTest::addColumn<QString>("expected");
        QTest::newRow("fresh") << Setup([](BoardStatus&) {})
                               << "split=- mono=- split_carry=- mono_carry=- settings=(-,-,-) lang0=- name0=-";
        QTest::newRow("stereo") << Setup(read_through)
                                << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        QTest::newRow("mono, location unread") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
        }) << "split=no mono=yes split_carry=- mono_carry=(-) settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // Just the parsed value is set and the reading stays empty: the carry takes the value.
        QTest::newRow("mono, location read") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].stream_count_value = 1;
            s.streams[0].location_value = 2;
        }) << "split=no mono=yes split_carry=- mono_carry=(2) settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // A count of 0 rules out a split, but without a stream count for subgroup 0 nothing can be
        // said about mono.
        QTest::newRow("count 0 without entry") << Setup([](BoardStatus& s) { s.subgroup_count = 0; })
                                               << "split=no mono=- split_carry=- mono_carry=- settings=(-,-,-) lang0=- name0=-";
        // Left is carried as 1 and right as 2, each next to its own language.
        QTest::newRow("split") << Setup(split_read_through)
                               << "split=yes mono=no split_carry=(('eng',1),('deu',2)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // Stereo is no side of a split, so the second half carries no channel. Its unread language
        // is left open as well, while the first half is kept whole.
        QTest::newRow("split, stereo second, language unread") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel_value = AUD_SRC_STEREO;
            s.streams[1].lang = Reading{};
        }) << "split=yes mono=no split_carry=(('eng',1),(-,-)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        QTest::newRow("split, subgroup 1 missing") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << "split=yes mono=no split_carry=(('eng',1),(-,-)) mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // An answered but empty name is carried as no name, although the reading itself counts as
        // read.
        QTest::newRow("language placeholder, name empty") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = placeholder(NOT_SET);
            s.streams[0].name = value("");
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0=- name0=-";
        // An unrecognised text is withheld even when it looks like a valid language. A failed
        // read, by contrast, keeps handing out the last name that was understood.
        QTest::newRow("language unrecognised, name kept after a failure") << Setup([](BoardStatus& s) {
            read_through(s);
            s.streams[0].lang = unrecognised("eng");
            s.streams[0].name = failed(value("Main"));
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0=- name0='Main'";
        QTest::newRow("encrypted with a passphrase read") << Setup([](BoardStatus& s) {
            read_through(s);
            s.code = value("Secret#1");
            s.encrypted = true;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'Secret#1','00BEEF') lang0='eng' name0='Main'";
        // The placeholder's text must not be carried as if it were a passphrase, so the field
        // stays open.
        QTest::newRow("encrypted with a placeholder") << Setup([](BoardStatus& s) {
            read_through(s);
            s.code = placeholder(NO_ANSWER_LINES);
            s.encrypted = true;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,-,'00BEEF') lang0='eng' name0='Main'";
        // The flag outranks the code's text: with encryption off the passphrase is empty, whatever
        // was read.
        QTest::newRow("encryption off whatever the code holds") << Setup([](BoardStatus& s) {
            read_through(s);
            s.code = value("left over");
            s.encrypted = false;
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
        // Three ways to end with an open setting: an answer not understood, an unset encryption
        // flag and a refusal with no earlier answer. The 3 still stored for the preset is ignored.
        QTest::newRow("unrecognised preset hides its number") << Setup([](BoardStatus& s) {
            read_through(s);
            s.preset = unrecognised("x");
            s.encrypted.reset();
            s.identifier = failed(Reading{});
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(-,-,-) lang0='eng' name0='Main'";
        // Unlike the unrecognised answer above, a failed read leaves the earlier one standing, so
        // its number 3 is still carried.
        QTest::newRow("failed preset keeps its number") << Setup([](BoardStatus& s) {
            read_through(s);
            s.preset = failed(s.preset);
        }) << "split=no mono=no split_carry=- mono_carry=- settings=(3,'','00BEEF') lang0='eng' name0='Main'";
    }
    void carry()
    {
        QFETCH(Setup, setup);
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
        QCOMPARE(QString("split=%1 mono=%2 split_carry=%3 mono_carry=%4 settings=(%5,%6,%7) lang0=%8 name0=%9")
                     .arg(opt(s.split()), opt(s.mono()), split_carry, mono_carry, opt(settings.preset),
                          opt(settings.passphrase), opt(settings.identifier), opt(s.language_read(0)),
                          opt(s.name_read(0))),
                 expected);
        // These must come back empty for every row, since no setup creates subgroup 5 or -1.
        QCOMPARE(s.language_read(5), std::nullopt);
        QCOMPARE(s.name_read(-1), std::nullopt);
        // The low 32 bits of this number are zero. Cut down to a 32-bit int it would become 0 and
        // return the language of subgroup 0.
        QCOMPARE(s.language_read(qint64(1) << 32), std::nullopt);
    }

    void split_summary_data()
    {
        QTest::addColumn<Setup>("setup");
        // An invalid QVariant means no summary at all, which is the answer unless the broadcast is
        // split.
        QTest::addColumn<QVariant>("summary");
        QTest::newRow("unread count") << Setup([](BoardStatus&) {}) << QVariant();
        QTest::newRow("one subgroup") << Setup(read_through) << QVariant();
        // The dot and the ellipsis stand in ordinary literals, so fromUtf8() gets the right bytes
        // when the compiler encodes them as UTF-8.
        QTest::newRow("two subgroups") << Setup(split_read_through) << QVariant(QString::fromUtf8("eng L \u00b7 deu R"));
        // With no entry at all, the whole half shrinks to one reading mark. When just the language
        // is unread, in a later row, the mark takes the language's place and the channel stays.
        QTest::newRow("subgroup 1 unread") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams.erase(1);
        }) << QVariant(QString::fromUtf8("eng L \u00b7 Reading…"));
        // The last channel is still shown, with the failure and its reason behind it; the other
        // half is untouched.
        QTest::newRow("channel failed") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].channel = failed(value("L"), "refused");
        }) << QVariant(QString::fromUtf8("eng L  ⚠ last read failed: refused \u00b7 deu R"));
        // A number with no side to its name is shown as 7 rather than dropped.
        QTest::newRow("channel outside the table") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[1].channel = value("7");
            s.streams[1].channel_value = 7;
        }) << QVariant(QString::fromUtf8("eng L \u00b7 deu 7"));
        QTest::newRow("language unread") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].lang = Reading{};
        }) << QVariant(QString::fromUtf8("Reading… L \u00b7 deu R"));
        // The board's text happens to look like a marker of the summary's own. It has to come
        // through unchanged; filling it a second time would turn it into L.
        QTest::newRow("board text is not filled again") << Setup([](BoardStatus& s) {
            split_read_through(s);
            s.streams[0].lang = value("{channel}");
        }) << QVariant(QString::fromUtf8("{channel} L \u00b7 deu R"));
    }
    void split_summary()
    {
        QFETCH(Setup, setup);
        QFETCH(QVariant, summary);
        BoardStatus s;
        setup(s);
        const auto got = ostravel::split_summary(s);
        QCOMPARE(got ? QVariant(*got) : QVariant(), summary);
    }

    void broadcast_names_data()
    {
        QTest::addColumn<Setup>("setup");
        // Answered says whether the board has given a usable reply about the name; held is the set
        // of names that reply leaves. An answer with no name is a valid case, so the two are
        // checked separately.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QStringList>("held");
        QTest::newRow("fresh") << Setup([](BoardStatus&) {}) << false << QStringList();
        // Neither a refusal nor an unrecognised text counts as an answer here, though both are
        // responses from the board.
        QTest::newRow("failure only") << Setup([](BoardStatus& s) { s.name = failed(Reading{}); }) << false << QStringList();
        QTest::newRow("unrecognised") << Setup([](BoardStatus& s) { s.name = unrecognised("x"); }) << false << QStringList();
        QTest::newRow("absent instance") << Setup([](BoardStatus& s) { s.name = placeholder(NOT_CONFIGURED); })
                                         << true << QStringList();
        // Calls answered() directly, with a full reply line and no flag, to show that a quoted
        // empty name is an answer that holds no name.
        QTest::newRow("empty name") << Setup([](BoardStatus& s) { s.name.answered("", {"+PBSRCCONF: 0,NAME,\"\""}); })
                                    << true << QStringList();
        QTest::newRow("named") << Setup([](BoardStatus& s) {
            s.name = value("Hall");
            s.name_last_read = "Hall";
        }) << true << QStringList{"Hall"};
        // The failure doesn't take back the earlier answer, so the name is still held.
        QTest::newRow("named, later read failed") << Setup([](BoardStatus& s) {
            s.name = failed(value("Hall"));
            s.name_last_read = "Hall";
        }) << true << QStringList{"Hall"};
    }
    void broadcast_names()
    {
        QFETCH(Setup, setup);
        QFETCH(bool, answered);
        QFETCH(QStringList, held);
        BoardStatus s;
        setup(s);
        QCOMPARE(s.broadcast_name_answered(), answered);
        QSet<QString> first = s.names_held();
        QCOMPARE(first, QSet<QString>(held.begin(), held.end()));
        // The set handed out must be the caller's own copy: adding to it may not change what the
        // record returns next time.
        first.insert("Other");
        QCOMPARE(s.names_held(), QSet<QString>(held.begin(), held.end()));
    }
};

QTEST_GUILESS_MAIN(TestStatusAccessors)
#include "tst_status_accessors.moc"
