#pragma once
// TrafficMonitor: the console that shows every board's AT traffic live, one line for each line a
// board's worker sent, received, or drained and discarded. Above the view: "Hide polling", the
// board filter ("All boards" or one board), "Hide timestamps & board" (only while one board is
// chosen) and Clear. The board filter is as wide as its longest entry.
//
// The window calls refresh() from its redraw while the monitor is shown. New lines are appended
// to the view (a TrafficView: a read-only text console, from which a user copies any span, that
// drops its oldest lines to stay within LINE_LIMIT); the whole view is rebuilt (in one replace)
// only when a filter changes or a board's name changes, and a rebuild after a rename keeps the
// reader's place unless the view stood at its end. Clear empties the buffers and the view but not
// the workers' places, so cleared lines never come back. The monitor sets no colours: the theme's
// sheet styles it through the strip that holds it.

#include "ostravel/gui/window/traffic_line.h"
#include "ostravel/gui/window/traffic_log.h"

#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;

namespace ostravel::gui {

class TrafficView;

class TrafficMonitor : public QWidget
{
    Q_OBJECT
public:
    explicit TrafficMonitor(QWidget* parent = nullptr);

    // Collects what each record's worker recorded since the last refresh and shows it.
    // `records` are pointers to board records in the supervisor's order, with or without a
    // worker; `statuses` may lack boards.
    template <class RecordPtrs>
    void refresh(const RecordPtrs& records, const BoardStatuses& statuses)
    {
        _show_fresh(_log.collect(records, statuses));
    }

    // Empties both buffers and the view; also the Clear button's handler.
    void clear();

    // The whole text of the view.
    QString text() const;
    QPushButton* clear_button() const { return _clear; }
    QCheckBox* hide_polls_box() const { return _hide_polls; }
    QComboBox* board_box() const { return _board; }
    QCheckBox* bare_box() const { return _bare; }
    TrafficView* view() const { return _view; }
    const TrafficLog& log() const { return _log; }

private:
    void _show_fresh(const std::vector<TrafficEntry>& fresh);
    void _offer_board(const QString& key);
    // True when it changed the text of any board's filter entry.
    bool _rename_boards();
    QString _shown_name(const QString& key) const;
    QString _format(const TrafficEntry& entry) const;
    bool _shows(const TrafficEntry& entry) const;
    void _render(bool keep_position = false);
    void _on_filter_changed(bool checked);
    void _on_board_changed(int index);

    QCheckBox* _hide_polls = nullptr;
    QComboBox* _board = nullptr;
    QCheckBox* _bare = nullptr;
    QPushButton* _clear = nullptr;
    TrafficView* _view = nullptr;
    // The data of the board filter's current item, or none for "All boards": `_shows` asks for
    // it once per entry, so it is kept here rather than read from the combo box each time.
    std::optional<QString> _chosen;
    TrafficLog _log;
};

}  // namespace ostravel::gui
