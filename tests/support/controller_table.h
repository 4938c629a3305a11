#pragma once
// The shape of the controller's check tables: a board "a" (firmware 1.3.0, device name
// "Desk ZB", connected, listed once) prepared by `setup`, a request made by `action` with the
// user answering `answer` to any question, and every effect in one line (BoardListRig::effects
// of the key the request names).

#include "support/board_list_rig.h"

#include <QtTest>

#include <functional>

namespace ostravel::test {
using RigStep = std::function<void(BoardListRig&)>;
}  // namespace ostravel::test

// Declared before the tables below name it: a later declaration fails in an optimised build.
Q_DECLARE_METATYPE(ostravel::test::RigStep)

namespace ostravel::test {

inline void controller_columns()
{
    QTest::addColumn<RigStep>("setup");
    QTest::addColumn<RigStep>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("effects");
}

// Runs one row of a table made with controller_columns.
inline void run_controller_row()
{
    QFETCH(RigStep, setup);
    QFETCH(RigStep, action);
    QFETCH(QString, key);
    QFETCH(bool, answer);
    QFETCH(QString, effects);
    BoardListRig rig;
    rig.add("a");
    rig.status("a").device_name.answered(QStringLiteral("Desk ZB"), {QStringLiteral("Desk ZB")});
    rig.update();
    if (setup)
        setup(rig);
    rig.update();
    rig.quiet();
    rig.answers = {answer};
    action(rig);
    QCOMPARE(rig.effects(key), effects);
}

// The log line of a request handed over for board "a".
inline const QString LOG_A = QStringLiteral(" — asked of a on /dev/ttya");

// BoardListRig::effects as a row expects it.
inline QString expected(int asked, const QString& log, int changes, const QString& sent, const QString& outcome,
                        const QString& memory = QStringLiteral("source join=-"))
{
    return "asked=" + QString::number(asked) + " log=[" + log + "] changes=" + QString::number(changes) + " sent=["
           + sent + "] outcome=" + outcome + " memory=" + memory;
}

// The outcome line of a refused request.
inline QString refused(const QString& title, const QString& reason)
{
    return "⚠ " + title + " failed: " + reason + " — nothing was sent.";
}

// A saved join "Hall" on a listener board.
inline void joined_listener(BoardListRig& rig, const QString& key = QStringLiteral("a"))
{
    rig.devices.roles().record_join(key, QStringLiteral("Hall"));
    rig.devices.roles().record_save(key);
}

}  // namespace ostravel::test
