// The board list's rows: order, selection, reconnections, the shown fields and the derived
// values a row offers.
#include "support/board_list_rig.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QtTest>

using namespace ostravel;
using namespace ostravel::test;

namespace {

// Checks the rows the board list builds from records, statuses, runners and the role memory. A
// test changes those inputs through the rig, calls update() to merge them into rows, and then
// reads the rows back, mostly as short strings so that one comparison covers several fields. The
// order of calls matters: a row exists only after an update has seen its record, and a changed
// worker counts as a reconnection only on a row that was there before. One table calls
// role_started() directly, with no list at all.
QStringList keys_of(const std::vector<FakeDevices::DevicePtr>& rows)
{
    QStringList out;
    for (const auto& row : rows)
        out << row->key + (row->selected ? "*" : "");
    return out;
}

}  // namespace

// The slots come in pairs, a _data() table and the test that QtTest runs once for each of its
// rows; slots without a table run once.
class TestBoardRows : public QObject
{
    Q_OBJECT
private slots:
    void order_and_selection_data()
    {
        // A script of changes between updates: "+k" adds a record, "-k" removes it, "@k" selects
        // (the answer is noted), "." updates. After the script: the rows ('*' selected) and the
        // answers of the selections.
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("selections");
        QTest::newRow("no records") << "." << QStringList{} << "";
        // With nothing selected yet, an update selects the first row itself, so a list with rows
        // is not left without a selection.
        QTest::newRow("first update selects the first row") << "+a +b +c ." << QStringList{"a*", "b", "c"} << "";
        QTest::newRow("a selection is kept") << "+a +b +c . @b ." << QStringList{"a", "b*", "c"} << "y";
        // b is selected and then removed, and the selection falls back to the first remaining row,
        // a.
        QTest::newRow("the selected row vanishes") << "+a +b +c . @b -b ." << QStringList{"a*", "c"} << "y";
        // A failed selection answers 'n' and leaves the earlier one in place, so b stays selected
        // after @z.
        QTest::newRow("selecting a key without a row") << "+a +b . @b @z ." << QStringList{"a", "b*"} << "yn";
        // The record of b exists, but no update has made a row of it, so the selection is refused
        // and the update picks a.
        QTest::newRow("selecting before the row exists") << "+a +b @b ." << QStringList{"a*", "b"} << "n";
        QTest::newRow("every row vanishes") << "+a . -a ." << QStringList{} << "";
        // a is selected first; when it leaves, b takes the selection. On its return a is appended
        // as a new row and does not win the selection back.
        QTest::newRow("a board that comes back goes last") << "+a +b . -a . +a ." << QStringList{"b*", "a"} << "";
    }
    void order_and_selection()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, rows);
        QFETCH(QString, selections);
        BoardListRig rig;
        std::vector<FakeDevices::DevicePtr> last;
        QString answers;
        // For the word "." the key is empty and unused; in the other words it is what follows the
        // first character.
        for (const QString& word : script.split(u' ')) {
            const QString key = word.mid(1);
            if (word == u".")
                last = rig.update();
            else if (word.startsWith(u'+'))
                rig.add(key);
            else if (word.startsWith(u'-'))
                rig.remove(key);
            else if (word.startsWith(u'@'))
                answers += rig.devices.select(key) ? u'y' : u'n';
        }
        QCOMPARE(keys_of(last), rows);
        // The rows returned by the last update and the rows the list holds must agree.
        QCOMPARE(keys_of(rig.devices.rows()), rows);
        QCOMPARE(answers, selections);
        // There is a selection exactly when there is at least one row.
        QCOMPARE(rig.devices.selected().has_value(), !rows.isEmpty());
    }

    void reconnections_data()
    {
        // Each board starts with an unsaved join, which a reconnection drops. The script changes
        // the record's worker between updates: "new" a fresh worker, "none" no worker, "same"
        // nothing, "gone" the record leaves the list, "back" it returns (with its worker).
        QTest::addColumn<bool>("first_worker");
        QTest::addColumn<QStringList>("script");
        QTest::addColumn<QString>("joins");  // after each update: 'j' still joined, '-' dropped
        QTest::newRow("the first worker of a new row") << true << QStringList{"same"} << "jj";
        // The drop happens at the update that first sees the new worker; the join is not restored
        // when that worker stays.
        QTest::newRow("a replaced worker") << true << QStringList{"new", "same"} << "j--";
        // Losing the worker does not drop the join; the arrival of the next one does, hence "jj-".
        QTest::newRow("lost, then a worker again") << true << QStringList{"none", "new"} << "jj-";
        // The row was seen with no worker, so even its first worker counts as a reconnection.
        QTest::newRow("a row seen without a worker gets one") << false << QStringList{"new"} << "j-";
        // The join lives in the role memory and outlasts the row. The returning board gets a new
        // row, whose worker is the first that row sees, so nothing is dropped.
        QTest::newRow("a fresh row after the board left") << true << QStringList{"gone", "back"} << "jjj";
    }
    void reconnections()
    {
        QFETCH(bool, first_worker);
        QFETCH(QStringList, script);
        QFETCH(QString, joins);
        BoardListRig rig;
        auto record = rig.add("a");
        if (!first_worker)
            record->worker = nullptr;
        // The join is recorded before the first update, so the first letter also shows that
        // creating the row does not drop it.
        rig.devices.roles().record_join("a", "Hall");
        QString seen;
        const auto look = [&] {
            rig.update();
            seen += rig.devices.roles().joined_to("a") ? u'j' : u'-';
        };
        // One look comes before the script, so joins has one letter more than script has words.
        look();
        for (const QString& change : script) {
            // "same" matches no branch and leads straight to another update with the record
            // unchanged.
            if (change == u"new")
                record->worker = std::make_shared<FakeWorker>("/dev/ttya");
            else if (change == u"none")
                record->worker = nullptr;
            else if (change == u"gone")
                rig.remove("a");
            else if (change == u"back")
                rig.records.push_back(record);
            look();
        }
        QCOMPARE(seen, joins);
        // The row has to follow the record's worker, including a null one; it must not keep the
        // worker it first saw.
        if (const auto row = rig.row("a"))
            QCOMPARE(row->worker, record->worker);
    }

    // If the list failed to remember the worker it last saw, each update would count as another
    // reconnection and wipe the observed source.
    void one_reconnection_per_new_worker()
    {
        BoardListRig rig;
        auto record = rig.add("a");
        rig.update();
        record->worker = std::make_shared<FakeWorker>("/dev/ttya");
        rig.update();
        // An observation made after the reconnection survives further updates on that worker.
        rig.devices.roles().observe_sync("a", QStringLiteral("X"));
        rig.update();
        rig.update();
        QCOMPARE(rig.devices.roles().observed_source("a"), QStringLiteral("X"));
    }

    // Each expected string lists six row fields in a fixed order, with '-' for an absent value and
    // y or n for a flag. The test builds the same string, so both must change together when a
    // field is added.
    void shown_fields_data()
    {
        QTest::addColumn<QString>("memory");  // what the role memory holds for the board
        QTest::addColumn<QString>("fields");
        QTest::newRow("a Source") << "" << "listening=- carried=n joined=n source=- code=n target=-";
        QTest::newRow("an unjoined listener")
            << "listener" << "listening='Not joined to a broadcast' carried=n joined=n source=- code=n target=-";
        QTest::newRow("a picked broadcast with a passphrase")
            << "pick" << "listening='Joined \"Hall\"' carried=n joined=y source='0A1B2C' code=y target=-";
        // The false passed as the last argument of record_join() marks a name that was typed and
        // not picked. It returns as "no" in the target and changes the wording of the listener
        // line.
        QTest::newRow("a typed name by its start")
            << "typed" << "listening='Joined by the start of the name, \"Ha\"' carried=n joined=y source=- code=n "
                          "target=('Ha', no)";
        QTest::newRow("an empty passphrase counts as none")
            << "empty code" << "listening='Joined \"Hall\"' carried=n joined=y source=- code=n target=-";
        QTest::newRow("a carried join") << "carried"
                                        << "listening='Joined \"Hall\"' carried=y joined=y source=- code=n target=-";
        // Forgetting the role leaves the join in memory, so joined=y stands beside an absent
        // listener line.
        QTest::newRow("a join behind a forgotten role")
            << "forgotten" << "listening=- carried=n joined=y source=- code=n target=-";
    }
    void shown_fields()
    {
        QFETCH(QString, memory);
        QFETCH(QString, fields);
        BoardListRig rig;
        auto record = rig.add("a");
        Roles& roles = rig.devices.roles();
        if (memory == u"listener")
            roles.set_role("a", LISTENER);
        else if (memory == u"pick")
            roles.record_join("a", "Hall", QStringLiteral("secret"), QStringLiteral("0A1B2C"));
        else if (memory == u"typed")
            roles.record_join("a", "Ha", std::nullopt, std::nullopt, false);
        else if (memory == u"empty code")
            roles.record_join("a", "Hall", QString());
        else if (memory == u"forgotten") {
            // The join goes first because it sets the listener role; forgetting the role before it
            // would leave the board a listener.
            roles.record_join("a", "Hall");
            roles.forget_role("a");
        }
        rig.update();
        // The update before this block gives the row its first worker. Without it the new worker
        // would count as the first one, no reconnection would happen and the join would not be
        // marked as carried.
        if (memory == u"carried") {
            roles.record_join("a", "Hall");
            roles.record_save("a");
            record->worker = std::make_shared<FakeWorker>("/dev/ttya");
            rig.update();
        }
        const auto row = rig.row("a");
        const QString target = row->joined_target ? "('" + row->joined_target->first + "', "
                                                        + (row->joined_target->second ? "yes" : "no") + ")"
                                                  : QStringLiteral("-");
        const QString got = "listening=" + opt(row->listening) + " carried=" + (row->listening_carried ? "y" : "n")
                            + " joined=" + (row->joined ? "y" : "n") + " source=" + opt(row->joined_source_id)
                            + " code=" + (row->joined_with_code ? "y" : "n") + " target=" + target;
        QCOMPARE(got, fields);
        // For every row of the table a listener line is present exactly when the row is a
        // listener.
        QCOMPARE(row->is_listener(), row->listening.has_value());
    }

    // Board a is encrypted, b is not and c has no status. All three rows get the same list holding
    // a's identifier alone, and a's own row is no exception.
    void own_encrypted_shared_by_every_row()
    {
        BoardListRig rig;
        rig.add("a");
        rig.add("b");
        rig.add("c");
        BoardStatus& a = rig.status("a");
        a.encrypted = true;
        a.identifier = value("0A1B2C");
        BoardStatus& b = rig.status("b");
        b.encrypted = false;
        b.identifier = value("111111");
        rig.update();
        for (const QString key : {"a", "b", "c"})
            QCOMPARE(rig.row(key)->own_encrypted, QStringList{"0A1B2C"});
    }

    void unseen_data()
    {
        // The runner created instance 3; the status polls instance 0.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("placeholder_after");  // the broadcast reading once the board is away
        QTest::addColumn<bool>("listener");
        QTest::addColumn<QString>("unseen");          // while connected, then once away
        // Once the board is away, a placeholder says nothing new about the broadcast, so instance
        // 3 is still reported.
        QTest::newRow("connected, then away on a placeholder") << true << true << false << "3 3";
        // A real reading, here IDLE, ends the report once the board is away, even though the
        // polled instance is still 0.
        QTest::newRow("away, the reading turned real") << true << false << false << "3 -";
        QTest::newRow("a listener row") << true << true << true << "- -";
    }
    void unseen()
    {
        QFETCH(bool, placeholder_after);
        QFETCH(bool, listener);
        QFETCH(QString, unseen);
        BoardListRig rig;
        auto record = rig.add("a");
        BoardStatus& s = rig.status("a");
        s.polled_instance = 0;
        s.broadcast = placeholder("not configured");
        // The row and its runner need one update before an operation is started on them.
        rig.update();
        // Make instance 3 on the board through the runner.
        rig.runner("a")->start(record_link(*record), make_source(0));
        // Each answer is followed by an update, which lets the runner take it in and move on. The
        // first two commands need no reply lines; the third returns the number 3 that
        // created_instance() reports.
        rig.worker("a")->answer({});
        rig.update();
        rig.worker("a")->answer({});
        rig.update();
        rig.worker("a")->answer({"+PBSRCCREATE: 3"});
        rig.update();
        QCOMPARE(rig.runner("a")->created_instance(), 3);
        // The role changes after the instance was made, so the runner holds 3 in every table row
        // and the listener role alone accounts for the "- -".
        if (listener)
            rig.devices.roles().set_role("a", LISTENER);
        rig.update();
        QString got = opt(rig.row("a")->unseen);
        record->state = BoardState::Disconnected;
        record->worker = nullptr;
        // The placeholder set at the start stays unless the table asks for a real reading.
        if (!placeholder_after)
            s.broadcast = value("IDLE");
        rig.update();
        got += " " + opt(rig.row("a")->unseen);
        QCOMPARE(got, unseen);
    }

    // The answer has three values: yes, no, and '-' when the readings do not settle it. A board
    // that is known to be stopped must stay distinct from one whose state is unknown.
    void started_data()
    {
        QTest::addColumn<bool>("listener");
        QTest::addColumn<bool>("joined");
        QTest::addColumn<QString>("line");     // the listener line; "" for none
        QTest::addColumn<bool>("unseen");
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("started");
        const QString unjoined = QStringLiteral("Not joined to a broadcast");
        const QString joined = QStringLiteral("Joined \"Hall\"");
        // The number is captured by value because the setup is stored in the table and runs long
        // after this helper has returned.
        const auto sink = [](qint64 n) { return StatusSetup([n](BoardStatus& s) { sink_state(s, int(n)); }); };
        const auto floored = StatusSetup([](BoardStatus& s) { s.sink_state_floored = true; });
        const auto broadcast = [](const QString& word) {
            return StatusSetup([word](BoardStatus& s) { s.broadcast = value(word); });
        };
        // With the sink state floored there is no reading to go by, so the join decides: joined
        // gives yes, and unjoined gives '-' rather than no.
        QTest::newRow("listener, floored, joined") << true << true << joined << false << floored << "yes";
        QTest::newRow("listener, floored, unjoined") << true << false << unjoined << false << floored << "-";
        QTest::newRow("listener idle, unjoined") << true << false << unjoined << false << sink(0) << "no";
        // An idle sink contradicts the remembered join, so the answer is '-'; without a join the
        // same state 0 is a plain no.
        QTest::newRow("listener idle, joined") << true << true << joined << false << sink(0) << "-";
        QTest::newRow("listener streaming") << true << true << joined << false << sink(2) << "yes";
        QTest::newRow("listener no match") << true << true << joined << false << sink(4) << "yes";
        QTest::newRow("listener searching") << true << false << unjoined << false << sink(5) << "yes";
        // A number outside the known states gives '-', not a guess in either direction.
        QTest::newRow("listener, unknown state number") << true << true << joined << false << sink(9) << "-";
        QTest::newRow("listener, state unread") << true << true << joined << false << StatusSetup() << "-";
        QTest::newRow("source not configured") << false << false << "" << false << StatusSetup(absent_instance)
                                               << "no";
        // Polling finds no instance, but the runner has made instance 3, so "not configured" no
        // longer proves that nothing is running.
        QTest::newRow("source not configured, created pending")
            << false << false << "" << true << StatusSetup(absent_instance) << "-";
        QTest::newRow("source starting") << false << false << "" << false << broadcast("STARTING") << "yes";
        QTest::newRow("source streaming") << false << false << "" << false << broadcast("STREAMING") << "yes";
        QTest::newRow("source idle") << false << false << "" << false << broadcast("IDLE") << "no";
        QTest::newRow("source stopped") << false << false << "" << false << broadcast("STOPPED") << "no";
        QTest::newRow("source state unread") << false << false << "" << false << StatusSetup() << "-";
        QTest::newRow("source, an unknown word") << false << false << "" << false << broadcast("PAUSED") << "-";
    }
    void started()
    {
        QFETCH(bool, listener);
        QFETCH(bool, joined);
        QFETCH(QString, line);
        QFETCH(bool, unseen);
        QFETCH(StatusSetup, setup);
        QFETCH(QString, started);
        BoardStatus status;
        // A default StatusSetup holds no function, and calling it would fail; the check leaves
        // such rows with an untouched status.
        if (setup)
            setup(status);
        const std::optional<QString> listening = line.isEmpty() ? std::nullopt : std::optional<QString>(line);
        const std::optional<qint64> pending = unseen ? std::optional<qint64>(3) : std::nullopt;
        QCOMPARE(opt(role_started(&status, listener, joined, listening, pending)), started);
        // Without a status the answer is '-' whatever the other arguments say, so this is checked
        // for every row of the table.
        QCOMPARE(opt(role_started(nullptr, listener, joined, listening, pending)), QStringLiteral("-"));
    }

    void queries()
    {
        BoardListRig rig;
        rig.add("a");
        rig.add("b");
        rig.status("b").name = value("Hall A");
        rig.status("b").source_index = 1;
        // Neither contains() nor get() may find this key, and statuses() must leave it out: rows
        // come from records.
        rig.statuses["ghost"] = std::make_shared<BoardStatus>();  // a status without a record
        rig.devices.roles().set_role("z", LISTENER);
        rig.devices.roles().set_role("a", LISTENER);
        rig.update();
        QCOMPARE(rig.devices.keys(), (QStringList{"a", "b"}));
        QVERIFY(rig.devices.contains("a") && !rig.devices.contains("ghost"));
        QVERIFY(!rig.devices.get("ghost"));
        const auto statuses = rig.devices.statuses();
        // a has a row but no status and ghost has a status but no row, which leaves b alone.
        QCOMPARE(statuses.size(), size_t(1));
        QCOMPARE(statuses.front().first, QStringLiteral("b"));
        // z has no record and no row, yet it is returned: the answer comes from the role memory
        // and not from the rows.
        QCOMPARE(rig.devices.listener_keys({"a", "b", "z"}), (std::set<QString>{"a", "z"}));
        QCOMPARE(rig.row("b")->broadcast_name(), QStringLiteral("Hall A"));
        QCOMPARE(rig.row("b")->input_index(), 1);
        QCOMPARE(rig.row("a")->broadcast_name(), std::nullopt);
        QCOMPARE(rig.row("a")->input_index(), std::nullopt);
        QCOMPARE(rig.row("a")->split(), std::nullopt);
        QVERIFY(rig.row("a")->connected());
        QCOMPARE(rig.row("a")->refusal(), std::nullopt);
        rig.record("a")->state = BoardState::Unresponsive;
        // No update runs after the state change, so the row has to read the state from its record
        // at the time of the call.
        QCOMPARE(rig.row("a")->refusal(), QStringLiteral("the board is unresponsive"));
    }

    // Only text that was understood counts as a name; an unrecognised reply and a placeholder both
    // give '-', although each carries text of its own.
    void broadcast_name_data()
    {
        QTest::addColumn<StatusSetup>("setup");
        QTest::addColumn<QString>("name");
        QTest::newRow("read") << StatusSetup([](BoardStatus& s) { s.name = value("Hall"); }) << "'Hall'";
        QTest::newRow("read empty") << StatusSetup([](BoardStatus& s) { s.name = value(""); }) << "''";
        QTest::newRow("not understood") << StatusSetup([](BoardStatus& s) { s.name = unrecognised("x,y"); }) << "-";
        QTest::newRow("placeholder") << StatusSetup([](BoardStatus& s) { s.name = placeholder("reading…"); }) << "-";
    }
    void broadcast_name()
    {
        QFETCH(StatusSetup, setup);
        QFETCH(QString, name);
        BoardListRig rig;
        rig.add("a");
        setup(rig.status("a"));
        rig.update();
        QCOMPARE(opt(rig.row("a")->broadcast_name()), name);
    }

    // The list is updated directly, past the rig, with two records and a runner for a alone. The
    // order of the records matters: a is merged before the missing runner of b throws, and with b
    // first no row would be left to find.
    void a_record_without_runner_is_a_lookup_failure()
    {
        BoardListRig rig;
        auto a = rig.add("a");
        auto b = rig.add("b");
        const std::vector<std::shared_ptr<const FakeRecord>> records{a, b};
        const RunnerList runners{{"a", rig.runner("a")}};
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, rig.devices.update(records, runners, {}));
        // The rows merged before the failure stay.
        QCOMPARE(rig.devices.keys(), (QStringList{"a"}));
    }
};

// Each test source has its own main(), so it builds as a separate program.
QTEST_GUILESS_MAIN(TestBoardRows)
#include "tst_board_rows.moc"
