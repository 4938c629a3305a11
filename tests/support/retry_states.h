#pragma once
// The operations a failed attempt offers to retry, each with states a board may report by the
// time the user asks for the retry: the sentence with which the control that asks for that
// operation is refused in that state, or nothing while the operation may be asked for again.
// One table for the panel's Retry and the controller's retry alike; it brings the table types of
// metatypes.h.

#include "support/board_list_rig.h"
#include "support/metatypes.h"
#include "support/status_fixtures.h"

#include <QString>

#include <vector>

namespace ostravel::test {

struct RetryState
{
    const char* row;
    QString title;       // of the operation that failed
    bool listener;       // the board is in the Sink role
    StatusSetup status;  // what the board reports
    QString reason;      // empty: the retry stays offered
    QString control;     // the control that asks for the operation, as retry_control names it
};

// A listener's state, synchronised to the broadcast the tables' scan heard.
inline const QString HEARD_ID = QStringLiteral("1A2B3C");

inline std::vector<RetryState> retry_states()
{
    const auto on_air = [](BoardStatus& s) { broadcast_state(s, STREAMING_NUMBER); };
    const auto source_in = [](int number) { return [number](BoardStatus& s) { broadcast_state(s, number); }; };
    const auto sink_in = [](int number) {
        return [number](BoardStatus& s) { sink_state(s, number, number == IDLE_NUMBER ? std::nullopt : std::optional<QString>(HEARD_ID)); };
    };
    const QString start = QStringLiteral("Start the broadcast");
    const QString stop = QStringLiteral("Stop the broadcast");
    const QString sink_start = QStringLiteral("Start the sink");
    const QString sink_stop = QStringLiteral("Stop the sink");
    const QString explore = QStringLiteral("Explore a broadcast");
    const QString to_sink = QStringLiteral("Switch to Sink");
    const QString on_air_already = QStringLiteral("the board reports the broadcast is already on air");
    std::vector<RetryState> rows{
        {"start, on the air", start, false, on_air, on_air_already, "start"},
        {"start, starting", start, false, source_in(STARTING_NUMBER), on_air_already, "start"},
        {"start, idle", start, false, source_in(IDLE_NUMBER), "", "start"},
        {"start, stopped", start, false, source_in(STOPPED_NUMBER), "", "start"},
        {"start, the board a Sink now", start, true, sink_in(IDLE_NUMBER), "the board is in the Sink role now", "start"},
        {"stop, idle", stop, false, source_in(IDLE_NUMBER), "the board reports no broadcast running", "stop"},
        {"stop, stopped", stop, false, source_in(STOPPED_NUMBER), "the board reports the broadcast is already stopped",
         "stop"},
        {"stop, no broadcast", stop, false, absent_instance, "the board reports no broadcast to stop", "stop"},
        {"stop, on the air", stop, false, on_air, "", "stop"},
        {"stop, the board a Sink now", stop, true, sink_in(IDLE_NUMBER), "the board is in the Sink role now", "stop"},
        {"sink start, listening", sink_start, true, sink_in(STREAMING_NUMBER), "the sink is already started",
         "sink start"},
        {"sink start, idle", sink_start, true, sink_in(IDLE_NUMBER), "", "sink start"},
        {"sink start, the board a Source now", sink_start, false, source_in(IDLE_NUMBER),
         "the board is in the Source role now", "sink start"},
        {"sink stop, idle", sink_stop, true, sink_in(IDLE_NUMBER), "the sink is not started", "sink stop"},
        {"sink stop, listening", sink_stop, true, sink_in(STREAMING_NUMBER), "", "sink stop"},
        {"explore, broadcasting", explore, false, on_air,
         "this board is broadcasting and may refuse to explore — stop the broadcast first, or explore from another "
         "board",
         "explore"},
        {"explore, state unread", explore, false, [](BoardStatus&) {},
         "the board's broadcast state has not been read yet", "explore"},
        {"explore, listening", explore, true, sink_in(STREAMING_NUMBER),
         "this board is listening to a broadcast — press Stop first, or explore from another board", "explore"},
        {"explore, an idle sink", explore, true, sink_in(IDLE_NUMBER), "", "explore"},
        // The switch's stop takes the board's word that nothing is on the air, which the read
        // may not have caught up with; only the board being a Sink already settles it.
        {"switch to Sink, stopped", to_sink, false, source_in(STOPPED_NUMBER), "", ""},
        {"switch to Sink, no broadcast", to_sink, false, absent_instance, "", ""},
        {"switch to Sink, the board a Sink now", to_sink, true, sink_in(IDLE_NUMBER), "the board is in the Sink role now",
         ""},
    };
    // No state of the board refuses the controls of these: they stay retryable on the air.
    for (const char* title : {"Set the board name", "Change the input source", "Save the configuration",
                              "Restore factory defaults", "Restart the board", "Change the USB ID", "Switch to Sink",
                              "Make this board a source", "Scan for broadcasts"})
        rows.push_back({title, QString::fromUtf8(title), false, on_air, "", ""});
    return rows;
}

}  // namespace ostravel::test
