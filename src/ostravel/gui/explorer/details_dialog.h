#pragma once
// The per-board Stream Explorer window. It lists every broadcast this window has seen its
// board's scans hear (one a later scan missed stays, marked and muted), shows the explored
// structure of the selected one as a two-column tree, copies it as text, and offers Scan and
// Explore with the reason in the tooltip whenever they cannot be pressed.
//
// The window never talks to the board: Scan and Explore raise requests carrying the board key,
// which the owner turns into operations; their results come back through the board's runner
// at a later refresh. The owner calls update_from on every redraw, shown or hidden, and before
// the window is first shown; a refresh with unchanged arguments changes nothing the user sees
// (no list rebuild, no moved selection, no new style sheet). Closing only hides the window, so
// it keeps its memory and selection. A new explore answer is told by identity, so even one
// that repeats the last is taken in and moves the selection to its broadcast.
//
// Board text (the name, the firmware answer, broadcast names) is shown as plain text and
// escaped where it goes into a line. GUI thread only.

#include "ostravel/control/runner.h"
#include "ostravel/control/worker_channel.h"
#include "ostravel/gui/explorer/explorer_cache.h"
#include "ostravel/supervision/records.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace ostravel {
struct BoardStatus;
}

namespace ostravel::explorer {

// What the window reads of the supervisor's record of a board.
struct ExplorerBoard {
    QString key;
    QString state;                      // the record's state text, "connected", ...
    std::optional<QString> port;
    std::optional<QString> serial;
    std::optional<QString> firmware;    // the version text
    QStringList firmware_detail;        // every answer line of the version query
    BoardLink link;                     // the runner's view, for its refusals
};

template <class Record>
ExplorerBoard explorer_board(const Record& record)
{
    const QString state = to_text(record.state);
    return {record.key,    state,  record.port, record.serial, record.firmware, record.firmware_detail,
            board_link(record.key, state, record.worker)};
}

class DetailsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit DetailsDialog(const QString& key, QWidget* parent = nullptr);

    // The one refresh: title, lines, buttons and tooltips, new scans and answers into the
    // memory, the found list (kept while its texts stay the same) and the selected answer.
    // `own_encrypted`: identifiers of the broadcasts this application's boards send encrypted;
    // `listener`: the board is in the Sink role.
    void update_from(const ExplorerBoard& board, const OperationRunner& operation, const BoardStatus* status,
                     const QStringList& own_encrypted = {}, bool listener = false);
    template <class Record>
    void update_from(const Record& record, const OperationRunner& operation, const BoardStatus* status,
                     const QStringList& own_encrypted = {}, bool listener = false)
    {
        update_from(explorer_board(record), operation, status, own_encrypted, listener);
    }

    // The broadcast of the found list's current row; none without a current row in range.
    std::optional<Broadcast> selected_found() const;
    // Makes `row` current with signals on, so the tree follows.
    void select_found(int row);

    // Inspection.
    QString identity_text() const;
    QString board_name_text() const;
    QString state_text() const;
    QString firmware_text() const;
    QString operation_text() const;
    QString operation_style() const;
    QPushButton* scan_button() const { return _scan; }
    QPushButton* explore_button() const { return _explore; }
    QPushButton* copy_button() const { return _copy; }
    QTreeWidget* explored_tree() const { return _explored; }
    QListWidget* found_list() const { return _found; }
    QStringList found_options() const;
    // The shown answer as Copy puts it on the clipboard: lines joined with line feeds, no
    // line feed at the end; empty while no answer is shown.
    QString explored_text() const;

    const QString key;

signals:
    void scan_requested(const QString& key);
    void explore_requested(const QString& key, const ostravel::Broadcast& broadcast);

private:
    void _render_selected_answer();
    void _emit_explore();
    void _copy_explored();
    // Sizes the tree for an expanded answer of `rows` rows, within the caps.
    void _fit_explored(int rows);
    void _refill_found(const std::vector<CachedBroadcast>& entries, const std::optional<Broadcast>& selected,
                       const std::vector<Broadcast>& shown);

    ExplorerCache _cache;
    int _absorbed_scans = 0;
    ExploreAnswerPtr _absorbed_answer;
    QLabel* _state = nullptr;
    QLabel* _board_name = nullptr;
    QLabel* _identity = nullptr;
    QLabel* _firmware = nullptr;
    QPushButton* _scan = nullptr;
    QLabel* _operation = nullptr;
    QListWidget* _found = nullptr;
    QPushButton* _explore = nullptr;
    std::vector<Broadcast> _found_broadcasts;
    QTreeWidget* _explored = nullptr;
    ExploreAnswerPtr _shown_answer;
    QPushButton* _copy = nullptr;
};

}  // namespace ostravel::explorer
