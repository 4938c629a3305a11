// The connection-state vocabulary shared by the panel, the sidebar and the stream explorer.
#include "ostravel/gui/panel/state_style.h"

#include <QtTest>

using namespace ostravel::panel;

class TestStateStyle : public QObject
{
    Q_OBJECT
private slots:
    void lookup_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("colour");
        QTest::addColumn<QString>("caption");
        QTest::newRow("connected") << "connected" << "#2e9e4f" << "Connected";
        QTest::newRow("identifying") << "identifying" << "#c8891a" << "Identifying…";
        QTest::newRow("unresponsive") << "unresponsive" << "#b03030" << "Not answering";
        QTest::newRow("unavailable") << "unavailable" << "#b03030" << "Port in use";
        QTest::newRow("disconnected") << "disconnected" << "#9a9a9a" << "Disconnected";
        QTest::newRow("updating") << "updating" << "#c8891a" << "Updating…";
        QTest::newRow("dfu") << "in DFU mode" << "#c8891a" << "DFU mode";
        // Each run of letters gets a capital first and lower case for the rest, and the hyphen
        // starts a new run: "wAY-there" becomes "Way-There". The colour falls back to the grey
        // that disconnected has.
        QTest::newRow("unknown, title case") << "half wAY-there" << "#9a9a9a" << "Half Way-There";
        QTest::newRow("empty") << "" << "#9a9a9a" << "";
    }
    void lookup()
    {
        QFETCH(QString, state);
        QFETCH(QString, colour);
        QFETCH(QString, caption);
        const StateStyle style = state_style(state);
        QCOMPARE(style.colour, colour);
        QCOMPARE(style.caption, caption);
    }

    void pulsing_states_are_the_amber_ones()
    {
        // Seven matches the known states in lookup_data, so a state added to the table fails here
        // until the count is changed, and its row belongs there too.
        QCOMPARE(STATE_STYLE().size(), std::size_t(7));
        std::set<QString> amber;
        for (const auto& [state, style] : STATE_STYLE())
            if (style.colour == QLatin1String("#c8891a"))
                amber.insert(state);
        // Set equality works both ways: an amber state that does not pulse fails, and so does a
        // pulsing state of another colour. By the rows above, the set is identifying, updating and
        // in DFU mode.
        QCOMPARE(amber, PULSING_STATES());
    }

    void explore_hint()
    {
        QCOMPARE(EXPLORE_HINT(), QStringLiteral("Read the selected broadcast's subgroups and streams from the air"));
    }
};

QTEST_APPLESS_MAIN(TestStateStyle)
#include "tst_state_style.moc"
