// Closing the main window over work in flight is a decision the user takes knowingly: every
// running update and every board operation that closing would cut short adds its warning, and
// the user is asked once, with the exchange written to the session record. Unless the user
// declines, the timers stop (so nothing steps the runners or flows again), the traffic monitor
// closes and the supervisor closes every board's command channel.
//
// The question must be asked whatever goes wrong while it is gathered: a warning that cannot be
// worded is logged with its failure and replaced by the general one, which says the most.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/dfu/flow.h"
#include "ostravel/error.h"
#include "ostravel/gui/window/traffic_monitor.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/usb_texts.h"
#include "ostravel/strings.h"

#include <QCloseEvent>
#include <QTimer>

#include <algorithm>

namespace ostravel::window {

namespace {

QString text(const char* catalogue_text)
{
    return QString::fromUtf8(catalogue_text);
}

const QString PARAGRAPH = QStringLiteral("\n\n");

}  // namespace

void MainWindow::closeEvent(QCloseEvent* event)
{
    bool closing = false;
    _handled([&] {
        const QStringList warnings = _close_warnings();
        if (warnings.isEmpty()) {
            closing = true;
            return;
        }
        const QString question = (warnings + QStringList{text(strings::CLOSE_ANYWAY)}).join(PARAGRAPH);
        _log(QStringLiteral("closing over work in flight — the question put to the user follows"));
        for (const QString& paragraph : question.split(PARAGRAPH))
            _log(QStringLiteral("  ") + paragraph);
        if (!_confirm(question)) {
            _log(QStringLiteral("closing declined — the window stays open"));
            return;
        }
        _log(QStringLiteral("closing confirmed — the window closes over the work above"));
        closing = true;
    });
    // A failure before the answer leaves the window open, its work untouched and the failure on
    // the fault line: nobody is closed over work without being asked.
    if (!closing) {
        event->ignore();
        return;
    }
    _handled([this] {
        _timer->stop();
        _stepper->stop();
        _later->stop();
        _monitor->close();
        _supervisor->close();
    });
    QMainWindow::closeEvent(event);
}

QStringList MainWindow::_close_warnings()
{
    QStringList warnings;
    for (const auto& flow : _flows()) {
        if (const std::optional<QString> warning = _update_close_warning(*flow))
            warnings << *warning;
    }
    const std::set<QString> busy = _operations.busy_keys();
    std::vector<QString> keys(busy.begin(), busy.end());
    std::sort(keys.begin(), keys.end(), ostravel::code_point_less);
    for (const QString& key : keys) {
        if (const std::optional<QString> warning = _operation_close_warning(key))
            warnings << *warning;
    }
    return warnings;
}

std::optional<QString> MainWindow::_update_close_warning(const dfu::UpdateFlow& flow)
{
    const auto log_failure = [this](const QString& board) {
        _log(QStringLiteral("could not word the risk of closing over ") + board
             + QStringLiteral(" — traceback follows"));
        for (const QString& line : failure_report(std::current_exception()))
            _log(QStringLiteral("  ") + line);
    };
    // Names that cannot fail, for the log when the board's own name could not be formed.
    const QString plain = flow.board_key().value_or(strings::fill(
        text(strings::UPDATE_BOARD_ON_PORT), {{QStringLiteral("device"), flow.dfu_device().value_or(QString())}}));

    std::optional<QString> board;
    try {
        board = shown_text(_update_board_name(flow));
    } catch (...) {
        log_failure(shown_text(plain));
    }
    try {
        return flow.abandon_warning(board);
    } catch (...) {
        log_failure(board.value_or(shown_text(plain)));
    }
    const QString of =
        board && !board->isEmpty() ? strings::fill(text(strings::UPDATE_OF), {{QStringLiteral("board"), *board}}) : QString();
    return strings::fill(text(strings::ABANDON_UPDATE_WARNING), {{QStringLiteral("of"), of}});
}

std::optional<QString> MainWindow::_operation_close_warning(const QString& key)
{
    QString board = shown_text(key);
    const RunnerPtr runner = _operations.runner(key);
    try {
        if (const RecordPtr record = _record(key)) {
            const BoardStatuses statuses = _statuses();
            const auto* status = statuses.find(key);
            board = shown_text(board_display_name(*record, status ? status->get() : nullptr));
        }
        return runner->interruption_warning(board);
    } catch (...) {
        _log(QStringLiteral("could not word the risk of closing over ") + board
             + QStringLiteral(" — traceback follows"));
        for (const QString& line : failure_report(std::current_exception()))
            _log(QStringLiteral("  ") + line);
    }
    const OperationPtr& operation = runner->operation();
    const QString title = operation && !operation->title.isEmpty() ? operation->title : text(strings::AN_OPERATION);
    return strings::fill(text(strings::INTERRUPT_UNKNOWN_RISK_WARNING),
                         {{QStringLiteral("operation"), title}, {QStringLiteral("board"), board}});
}

}  // namespace ostravel::window
