// The found-list rules the board panel and the stream explorer share: labels, the selection
// across a refill, and why Explore is unavailable.
#include "ostravel/gui/panel/found.h"
#include "ostravel/status/record.h"
#include "support/status_fixtures.h"

#include <QtTest>

#include <functional>

using namespace ostravel;
using ostravel::panel::explore_reason;
using ostravel::panel::found_labels;
using ostravel::panel::found_position;

using Broadcasts = std::vector<Broadcast>;
using Selected = std::optional<Broadcast>;
using Position = std::optional<int>;
using Text = std::optional<QString>;
using Setup = std::function<void(BoardStatus&)>;

// Runs tables of cases through found_labels, found_position and explore_reason and compares each
// whole result. Every slot ending in _data fills rows that Qt Test feeds, one at a time, to the
// slot of the same name, so a new rule usually means a new row and no new code. Labels and
// positions work on lists of broadcasts alone. The explore test also turns a short word in its
// board column into a BoardStatus, or into no status. The metatype declarations let QFETCH carry
// the vector, optional and function types through the tables.
Q_DECLARE_METATYPE(Broadcasts)
Q_DECLARE_METATYPE(Selected)
Q_DECLARE_METATYPE(Position)
Q_DECLARE_METATYPE(Text)
Q_DECLARE_METATYPE(Setup)

namespace {

// Gives each broadcast a usable address and the same remaining values, so that rows differ only in
// name, identifier and encryption. Rows about a missing or unusable address construct Broadcast
// directly instead.
Broadcast heard(const QString& name, const QString& id, bool encrypted = false)
{
    return Broadcast(name, id, encrypted, QStringLiteral("C0:11:22:33:44:55"), QStringLiteral("1"),
                     QStringLiteral("0"));
}

// Makes the explore test pass a null status pointer, which is a different case from a status whose
// broadcast state failed to read.
const QString NO_STATUS = QStringLiteral("no status");

}  // namespace

class TestFound : public QObject
{
    Q_OBJECT
private slots:
    void labels_data()
    {
        QTest::addColumn<Broadcasts>("found");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("empty") << Broadcasts{} << QStringList{};
        // Both Hall entries get their identifier, not just the second, while Lobby stays bare
        // because its name occurs once.
        QTest::newRow("a repeated name gets the identifier on every entry")
            << Broadcasts{heard("Hall", "0A1B2C"), heard("Hall", "123456"), heard("Lobby", "777777")}
            << QStringList{"Hall · 0A1B2C", "Hall · 123456", "Lobby"};
        // The names are compared before the mark is added, so "Hall (encrypted)" and "Hall" still
        // count as a repeat. The mark comes before the identifier in the label.
        QTest::newRow("the encryption mark does not make names differ")
            << Broadcasts{heard("Hall", "0A1B2C", true), heard("Hall", "123456")}
            << QStringList{"Hall (encrypted) · 0A1B2C", "Hall · 123456"};
        QTest::newRow("a single encrypted broadcast") << Broadcasts{heard("Hall", "0A1B2C", true)}
                                                      << QStringList{"Hall (encrypted)"};
        QTest::newRow("names that differ only in letter case are unique")
            << Broadcasts{heard("Hall", "1"), heard("hall", "2")} << QStringList{"Hall", "hall"};
        // The first name holds a real tab and the second the four typed characters \x09. Both are
        // shown as Hall\x09, so a comparison of the raw names would leave two identical labels.
        QTest::newRow("names alike once escaped repeat")
            << Broadcasts{heard("Hall\t", "1"), heard("Hall\\x09", "2")}
            << QStringList{"Hall\\x09 · 1", "Hall\\x09 · 2"};
        QTest::newRow("markup shows as typed") << Broadcasts{heard("<b>Hall</b>", "1")} << QStringList{"<b>Hall</b>"};
    }
    void labels()
    {
        QFETCH(Broadcasts, found);
        QFETCH(QStringList, labels);
        QCOMPARE(found_labels(found), labels);
    }

    void position_data()
    {
        QTest::addColumn<Broadcasts>("found");
        QTest::addColumn<Selected>("selected");
        QTest::addColumn<Broadcasts>("shown");
        QTest::addColumn<Position>("position");
        const Broadcast hall = heard("Hall", "0A1B2C");
        const Broadcast lobby = heard("Lobby", "123456");
        QTest::newRow("nothing selected") << Broadcasts{hall} << Selected() << Broadcasts{hall} << Position();
        QTest::newRow("empty list") << Broadcasts{} << Selected(hall) << Broadcasts{hall} << Position();
        // The identifier decides on its own: hall was at index 0 under another name and without
        // encryption, yet 0A1B2C is found again at index 1.
        QTest::newRow("same identifier, new place, new name and mark")
            << Broadcasts{lobby, heard("Hall B", "0A1B2C", true)} << Selected(hall) << Broadcasts{hall, lobby}
            << Position(1);
        // Indexes 1 and 2 both carry 0A1B2C, and the lower one wins.
        QTest::newRow("repeated identifier: the earliest")
            << Broadcasts{lobby, heard("X", "0A1B2C"), heard("Y", "0A1B2C")} << Selected(hall) << Broadcasts{hall}
            << Position(1);
        // With 0A1B2C gone, the name is the fallback. Hall occurs once in the shown list and once
        // in the new one, so index 1 is taken as the same broadcast.
        QTest::newRow("new identifier, name unique before and after")
            << Broadcasts{lobby, heard("Hall", "FFFFFF")} << Selected(hall) << Broadcasts{hall, lobby}
            << Position(1);
        // Two Halls were shown before, so the one Hall left could be either of them and the
        // selection is dropped.
        QTest::newRow("name shared before") << Broadcasts{heard("Hall", "FFFFFF")} << Selected(hall)
                                            << Broadcasts{hall, heard("Hall", "222222")} << Position();
        // The reverse case: one Hall became two with new identifiers, and picking either would be
        // a guess.
        QTest::newRow("name shared now") << Broadcasts{heard("Hall", "FFFFFF"), heard("Hall", "EEEEEE")}
                                         << Selected(hall) << Broadcasts{hall} << Position();
        QTest::newRow("name gone") << Broadcasts{lobby} << Selected(hall) << Broadcasts{hall, lobby} << Position();
        // 0a1b2c does not match 0A1B2C, and the name Other rules out the fallback, so the result
        // depends on letter case alone.
        QTest::newRow("identifiers compare exactly") << Broadcasts{heard("Other", "0a1b2c")} << Selected(hall)
                                                     << Broadcasts{hall} << Position();
        // Unlike the labels, which treat these two names as alike, the fallback compares the raw
        // text: a tab is not a typed \x09.
        QTest::newRow("names compare as scanned, not as shown")
            << Broadcasts{heard("Hall\\x09", "2")} << Selected(heard("Hall\t", "1"))
            << Broadcasts{heard("Hall\t", "1")} << Position();
    }
    void position()
    {
        QFETCH(Broadcasts, found);
        QFETCH(Selected, selected);
        QFETCH(Broadcasts, shown);
        QFETCH(Position, position);
        QCOMPARE(found_position(found, selected, shown), position);
    }

    void explore_reason_data()
    {
        QTest::addColumn<Text>("refusal");
        QTest::addColumn<Text>("withheld");
        QTest::addColumn<Text>("lock");
        QTest::addColumn<Selected>("selected");
        QTest::addColumn<QString>("board");
        QTest::addColumn<bool>("listener");
        QTest::addColumn<Text>("reason");
        const Selected hall(heard("Hall", "0A1B2C"));
        const QString running = "Scan for broadcasts is already running on this board";
        const QString floor = "the broadcast inspection needs firmware 1.2, and this board reports 1.1.0";
        const QString reading = "the board is being read — the controls unlock when the read completes";
        // Everything that could give a reason is set here. The next rows take away one cause at a
        // time, so each shows which reason comes next in the order.
        QTest::newRow("refusal first") << Text(running) << Text(floor) << Text(reading) << hall << "idle" << false
                                       << Text("Unavailable: " + running);
        // Nothing is selected either, which shows that the withheld clause also comes before the
        // request to select a broadcast.
        QTest::newRow("then the withheld clause") << Text() << Text(floor) << Text(reading) << Selected() << "idle"
                                                  << true << Text("Unavailable: " + floor);
        QTest::newRow("then the lock") << Text() << Text() << Text(reading) << Selected() << "idle" << true
                                       << Text("Unavailable: " + reading);
        QTest::newRow("nothing selected, without the prefix")
            << Text() << Text() << Text() << Selected() << "idle" << false
            << Text("Select a broadcast in the list first");
        QTest::newRow("no address") << Text() << Text() << Text() << Selected(Broadcast("Hall", "0A1B2C"))
                                    << "idle" << false
                                    << Text("Unavailable: the scan did not report this broadcast's address, which "
                                            "exploring it needs");
        // The address is present but ends in a double quote, so it gets a different reason from a
        // missing one.
        QTest::newRow("an address that cannot be sent")
            << Text() << Text() << Text() << Selected(Broadcast("Hall", "0A1B2C", false, "C0\"", "1", "0"))
            << "idle" << false
            << Text("Unavailable: the scan reported an address this application cannot send, so this broadcast "
                    "cannot be explored");
        QTest::newRow("source broadcasting")
            << Text() << Text() << Text() << hall << "streaming" << false
            << Text("Unavailable: this board is broadcasting and may refuse to explore — stop the broadcast first, "
                    "or explore from another board");
        // The same streaming state that stops a source gives no reason when the listener flag is
        // set.
        QTest::newRow("listener: its broadcast is not considered") << Text() << Text() << Text() << hall
                                                                   << "streaming" << true << Text();
        QTest::newRow("source never read") << Text() << Text() << Text() << hall << NO_STATUS << false
                                           << Text("Unavailable: the board's broadcast state has not been read yet");
        QTest::newRow("listener never read") << Text() << Text() << Text() << hall << NO_STATUS << true << Text();
        // The status exists and its broadcast reading failed, so the answer is no reason at all.
        // Only the null pointer of the row "source never read" gives the "not been read yet" text.
        QTest::newRow("source state read failed counts as read")
            << Text() << Text() << Text() << hall << "state refused" << false << Text();
        QTest::newRow("listening, either role")
            << Text() << Text() << Text() << hall << "synced" << true
            << Text("Unavailable: this board is listening to a broadcast — press Stop first, or explore from "
                    "another board");
        QTest::newRow("idle source may explore") << Text() << Text() << Text() << hall << "idle" << false << Text();
    }
    void explore_reason()
    {
        QFETCH(Text, refusal);
        QFETCH(Text, withheld);
        QFETCH(Text, lock);
        QFETCH(Selected, selected);
        QFETCH(QString, board);
        QFETCH(bool, listener);
        QFETCH(Text, reason);
        BoardStatus status;
        if (board == "idle")
            status.broadcast = test::value("IDLE");
        else if (board == "streaming")
            status.broadcast = test::value("STREAMING");
        else if (board == "state refused")
            status.broadcast = test::failed(Reading());
        else if (board == "synced") {
            // The broadcast is idle here, so the expected reason can come only from the sink
            // state. Its text and its number are set together to describe one state.
            status.broadcast = test::value("IDLE");
            status.sink_state = test::value("2");
            status.sink_state_number = 2;
        }
        // The word "no status" matches none of the branches above, so the status stays default and
        // is then replaced by null.
        const BoardStatus* given = board == NO_STATUS ? nullptr : &status;
        // The panel:: prefix is needed because this slot has the same name and would hide the
        // function. The lock is the last argument although it comes third in priority.
        QCOMPARE(panel::explore_reason(refusal, withheld, selected, given, listener, lock), reason);
    }
};

// No application object is created, which is enough because the tests call plain functions and
// make no widgets.
QTEST_APPLESS_MAIN(TestFound)
#include "tst_found.moc"
