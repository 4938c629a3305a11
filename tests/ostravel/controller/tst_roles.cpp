/*
 * Checks what a Roles object remembers for a board's key: the role and whether it was chosen, the
 * join with its saved and carried marks, and the source observed on the board itself. Most cases
 * are short scripts that run() turns into calls on a fresh Roles, gathering the answers of the two
 * observing calls as letters. The outcome is then compared as a memory line, as the sentence shown
 * to the user, or as the ordered list of boards joined to a name. The order of the commands is the
 * point of many rows, since a save or a reconnection acts on what came before it.
 */
#include "ostravel/controller/roles.h"
#include "support/role_memory.h"

#include <QtTest>

#include <stdexcept>

using namespace ostravel;
using ostravel::test::memory_line;

namespace {

// Runs a script of changes on `roles`, one per ';'-separated command, on the key "k" unless the
// command starts with "<key>:". A name "~" is the empty text and "\n" in a name a line feed.
// Returns the answers of observe_sync and observe_started_source as 'y' and 'n'.
//   source, listener         set_role          save, leave, reconnect, idle   the record_*/observe_*
//   join N, join= N, join^ N record_join with exact absent, true, false
//   sync [N]                 observe_sync, without N the identifier is absent
//   started                  observe_started_source
//   forget_role, forget
QString run(Roles& roles, const QString& script)
{
    QString answers;
    // Empty parts are skipped, so an empty script makes no call and leaves the key as never seen.
    for (QString command : script.split(u';', Qt::SkipEmptyParts)) {
        command = command.trimmed();
        QString key = QStringLiteral("k");
        const qsizetype colon = command.indexOf(u':');
        // A colon marks a key only if no space stands before it. "a:join Hall" gives key "a" and
        // command "join Hall", while in "join a:b" the colon belongs to the name.
        if (colon > 0 && !command.left(colon).contains(u' ')) {
            key = command.left(colon);
            command = command.mid(colon + 1);
        }
        const QString verb = command.section(u' ', 0, 0);
        // Separates "sync", where the identifier is absent, from "sync ~", where it is present but
        // empty.
        const bool has_arg = command.contains(u' ');
        // Takes everything after the first space, so "join Hall A" gives "Hall A" and the double
        // space in "join  Hall" gives " Hall" with its leading space.
        QString arg = command.section(u' ', 1);
        arg.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        // The empty text needs a sign of its own, because trimming the command removes a trailing
        // space and "join " would arrive as plain "join".
        if (arg == u"~")
            arg.clear();
        // Each verb makes one call. An unknown verb ends the program through qFatal, so a misspelt
        // script cannot pass as one that changed nothing.
        if (verb == u"source")
            roles.set_role(key, SOURCE);
        else if (verb == u"listener")
            roles.set_role(key, LISTENER);
        else if (verb == u"join")
            roles.record_join(key, arg);
        else if (verb == u"join=")
            roles.record_join(key, arg, std::nullopt, std::nullopt, true);
        else if (verb == u"join^")
            roles.record_join(key, arg, std::nullopt, std::nullopt, false);
        else if (verb == u"save")
            roles.record_save(key);
        else if (verb == u"leave")
            roles.record_leave(key);
        else if (verb == u"reconnect")
            roles.reconnected(key);
        else if (verb == u"idle")
            roles.observe_idle(key);
        else if (verb == u"sync")
            answers += roles.observe_sync(key, has_arg ? std::optional<QString>(arg) : std::nullopt) ? u'y' : u'n';
        else if (verb == u"started")
            answers += roles.observe_started_source(key) ? u'y' : u'n';
        else if (verb == u"forget_role")
            roles.forget_role(key);
        else if (verb == u"forget")
            roles.forget(key);
        else
            qFatal("unknown script command %s", qPrintable(command));
    }
    return answers;
}

}  // namespace

class TestRoles : public QObject
{
    Q_OBJECT
private slots:
    // In the `state` column a star after the role means it was chosen or established, not just the
    // default; "join=-" means no join, and "carried" marks a saved join kept over a reconnection.
    // In `answers` a 'y' stands for an observation that changed the role, so "sync X; sync X"
    // gives "yn".
    void memory_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answers");

        const QString unjoined = QStringLiteral("Not joined to a broadcast");
        QTest::newRow("never seen") << "" << "source join=-" << unjoined << "";
        // Observations.
        QTest::newRow("sync makes a listener once") << "sync X; sync X" << "listener* join=- observed=X"
                                                    << "Joined on the board to source X" << "yn";
        QTest::newRow("sync after a chosen listener role") << "listener; sync X" << "listener* join=- observed=X"
                                                           << "Joined on the board to source X" << "n";
        // Under a chosen Source the observation is discarded altogether: the role stays and no
        // observed source is stored.
        QTest::newRow("sync never overrides a chosen Source") << "source; sync X" << "source* join=-" << unjoined
                                                              << "n";
        QTest::newRow("sync without identifier") << "sync" << "listener* join=- observed=-" << "Joined on the board"
                                                 << "y";
        // An absent and an empty identifier are stored differently, "observed=-" against
        // "observed=", but read the same to the user.
        QTest::newRow("sync with an empty identifier") << "sync ~" << "listener* join=- observed="
                                                       << "Joined on the board" << "y";
        QTest::newRow("a later sync replaces the source") << "sync X; sync Y" << "listener* join=- observed=Y"
                                                          << "Joined on the board to source Y" << "yn";
        // While a join is remembered the source from the board is not stored, so the join's name
        // stays in the sentence.
        QTest::newRow("sync leaves a remembered join alone") << "join Hall; sync X" << "listener* join=\"Hall\""
                                                             << "Joined \"Hall\"" << "n";
        // Only the source goes; the board remains a listener.
        QTest::newRow("idle drops the observed source") << "sync X; idle" << "listener* join=-" << unjoined << "y";
        // A carried join is only an assumption about what the board still does. Seeing its
        // broadcast started overturns that: the role falls back to an unchosen source and the join
        // goes with it.
        QTest::newRow("started drops a carried listener") << "join Hall; save; reconnect; started" << "source join=-"
                                                          << unjoined << "y";
        QTest::newRow("started without a role") << "started" << "source join=-" << unjoined << "n";
        QTest::newRow("started under a chosen Source") << "source; started" << "source* join=-" << unjoined << "n";
        // Reconnection.
        QTest::newRow("reconnect drops an unsaved join") << "join Hall; reconnect" << "listener* join=-" << unjoined
                                                         << "";
        QTest::newRow("reconnect carries a saved join") << "join Hall; save; reconnect"
                                                        << "listener* join=\"Hall\" carried" << "Joined \"Hall\"" << "";
        QTest::newRow("a save keeps the carried mark") << "join Hall; save; reconnect; save"
                                                       << "listener* join=\"Hall\" carried" << "Joined \"Hall\"" << "";
        QTest::newRow("a second reconnect keeps it") << "join Hall; save; reconnect; reconnect"
                                                     << "listener* join=\"Hall\" carried" << "Joined \"Hall\"" << "";
        QTest::newRow("a sync keeps it") << "join Hall; save; reconnect; sync X"
                                         << "listener* join=\"Hall\" carried" << "Joined \"Hall\"" << "n";
        // Joining again resets both marks even under the same name, so the second reconnection
        // drops the join as unsaved.
        QTest::newRow("a new join ends it and is unsaved") << "join Hall; save; reconnect; join Hall; reconnect"
                                                           << "listener* join=-" << unjoined << "";
        // A save applies to the join present at that moment and is not kept for a later one.
        QTest::newRow("save without a join does nothing") << "save; join Hall; reconnect" << "listener* join=-"
                                                          << unjoined << "";
        // A Source loses its star on reconnection, so a later sync may make the board a listener.
        // A listener keeps its star, as the rows around this one show.
        QTest::newRow("reconnect unchooses a Source") << "source; reconnect" << "source join=-" << unjoined << "";
        QTest::newRow("reconnect drops the observation") << "sync X; reconnect" << "listener* join=-" << unjoined
                                                         << "y";
        // Listener lines.
        QTest::newRow("join by the start of the name") << "join^ Hall" << "listener* join=\"Hall\""
                                                       << "Joined by the start of the name, \"Hall\"" << "";
        QTest::newRow("join by the whole name") << "join= Hall" << "listener* join=\"Hall\"" << "Joined \"Hall\""
                                                << "";
        // The memory holds the raw line feed. Only the sentence for the user is escaped, with the
        // character shown as \x0a.
        QTest::newRow("joined name escaped") << "join A\\nB" << "listener* join=\"A\nB\"" << "Joined \"A\\x0aB\""
                                             << "";
        QTest::newRow("observed source escaped")
            << "sync A\\nB" << "listener* join=- observed=A\nB" << "Joined on the board to source A\\x0aB" << "y";
        // The join exists with an empty name, yet the sentence treats it as no join.
        QTest::newRow("empty join name") << "join ~" << "listener* join=\"\"" << unjoined << "";
        // Role changes and forgetting.
        QTest::newRow("forget_role keeps the join") << "join Hall; forget_role" << "source join=\"Hall\""
                                                    << "Joined \"Hall\"" << "";
        QTest::newRow("choosing Source drops the join") << "join Hall; save; reconnect; source" << "source* join=-"
                                                        << unjoined << "";
        QTest::newRow("choosing listener keeps the join") << "join Hall; listener" << "listener* join=\"Hall\""
                                                          << "Joined \"Hall\"" << "";
        QTest::newRow("leave keeps the role") << "join Hall; save; leave" << "listener* join=-" << unjoined << "";
        // The single 'n' comes from the sync, as the join had already made the board a listener.
        // After `forget` the key looks like one never seen.
        QTest::newRow("forget") << "join Hall; save; sync X; forget" << "source join=-" << unjoined << "n";
    }
    void memory()
    {
        QFETCH(QString, script);
        QFETCH(QString, state);
        QFETCH(QString, line);
        QFETCH(QString, answers);
        Roles roles;
        QCOMPARE(run(roles, script), answers);
        QCOMPARE(memory_line(roles, "k"), state);
        QCOMPARE(roles.describe("k"), line);
        QCOMPARE(roles.is_listener("k"), roles.role("k") == LISTENER);
        // The other key is never touched.
        QCOMPARE(memory_line(roles, "other"), QStringLiteral("source join=-"));
    }

    void join_of_holds_every_field()
    {
        Roles roles;
        roles.record_join("k", "Hall", QStringLiteral("secret"), QStringLiteral("0A1B2C"), false);
        QCOMPARE(roles.join_of("k"), (Join{"Hall", QStringLiteral("secret"), QStringLiteral("0A1B2C"), false}));
        // Only `exact` differs here, which proves that the comparison of joins takes it into
        // account.
        QVERIFY(roles.join_of("k") != (Join{"Hall", QStringLiteral("secret"), QStringLiteral("0A1B2C"), true}));
        // A new join replaces the old one whole: the passphrase, identifier and `exact` of the
        // earlier call must not linger.
        roles.record_join("k", "Hall");
        QCOMPARE(roles.join_of("k"), (Join{"Hall", std::nullopt, std::nullopt, std::nullopt}));
        QCOMPARE(roles.join_of("never"), std::nullopt);
    }

    void unknown_role_changes_nothing()
    {
        Roles roles;
        // The join is saved beforehand so that damage to any part of the memory would show later.
        run(roles, "join Hall; save");
        try {
            roles.set_role("k", "sink");
            QFAIL("an unknown role was taken");
        } catch (const std::invalid_argument& failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("unknown role 'sink'"));
        }
        // The reconnection brings the saved mark to light. Had the rejected call dropped the join
        // or its mark, the line would lack "carried".
        run(roles, "reconnect");
        QCOMPARE(memory_line(roles, "k"), QStringLiteral("listener* join=\"Hall\" carried"));
    }

    void listeners_of_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("keys");
        // Boards are listed by when their join was first stored, not by key or by the latest
        // change.
        QTest::newRow("order of first store") << "a:join Hall; b:join Hall; c:join Other" << "Hall"
                                              << QStringList{"a", "b"};
        QTest::newRow("a replaced join keeps its place") << "a:join Hall; b:join Hall; a:join= Hall" << "Hall"
                                                         << QStringList{"a", "b"};
        // Passing through "Other" does not cost "a" its place, because the entry is overwritten
        // and never removed.
        QTest::newRow("renamed and back keeps its place") << "a:join Hall; b:join Hall; a:join Other; a:join Hall"
                                                          << "Hall" << QStringList{"a", "b"};
        // Leaving removes the entry, so the new join is stored after that of "b". An unsaved join
        // dropped by a reconnection behaves the same in the next row.
        QTest::newRow("a dropped and re-added join goes last") << "a:join Hall; b:join Hall; a:leave; a:join Hall"
                                                               << "Hall" << QStringList{"b", "a"};
        QTest::newRow("dropped by a reconnection, re-added last")
            << "a:join Hall; b:join Hall; a:reconnect; a:join Hall" << "Hall" << QStringList{"b", "a"};
        // Letter case, extra text and a leading space each prevent a match; "d" really joins "
        // Hall", because the script keeps its second space.
        QTest::newRow("exact text only") << "a:join Hall; b:join hall; c:join Hall A; d:join  Hall" << "Hall"
                                         << QStringList{"a"};
        QTest::newRow("the empty name") << "a:join ~; b:join Hall" << "" << QStringList{"a"};
        QTest::newRow("a forgotten role keeps the join") << "a:join Hall; a:forget_role" << "Hall"
                                                         << QStringList{"a"};
        // "Hall" is here the identifier of an observed source, which never counts as the name of a
        // join.
        QTest::newRow("observed boards are not listed") << "a:sync Hall" << "Hall" << QStringList{};
    }
    void listeners_of()
    {
        QFETCH(QString, script);
        QFETCH(QString, name);
        QFETCH(QStringList, keys);
        Roles roles;
        run(roles, script);
        // The lists are compared element by element, so a wrong order fails as surely as a missing
        // board.
        QCOMPARE(roles.listeners_of(name), keys);
    }
};

QTEST_GUILESS_MAIN(TestRoles)
#include "tst_roles.moc"
