// The main window's refresh loop: the guarded 1 s tick, the 50 ms stepper between ticks, the
// status polling they share, and the fault line that a failing tick or step shows.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/error.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/sessionlog/redact.h"
#include "ostravel/status/polled_boards.h"
#include "ostravel/strings.h"

#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace ostravel::window {

namespace {

// Keys of `before` that are missing from `now`; additions don't count, so {A, B} against {B, C}
// gives {A}. _step uses it to see which boards have finished.
std::set<QString> difference(const std::set<QString>& before, const std::set<QString>& now)
{
    std::set<QString> gone;
    for (const QString& key : before) {
        if (!now.count(key))
            gone.insert(key);
    }
    return gone;
}

// The failure's bare type name, as the fault line shows it.
QString kind_of(const std::exception_ptr& failure)
{
    const std::vector<ChainLink> chain = failure_chain(failure);
    return chain.empty() ? QStringLiteral("unknown failure") : chain.front().kind;
}

}  // namespace

void MainWindow::refresh()
{
    _guarded([this] { _tick(); });
}

void MainWindow::_tick()
{
    // While `_passes` is above zero, _changed puts its redraw off through _redraw_later instead of
    // redrawing inside the pass.
    PassScope pass(_passes);
    _supervisor->tick();
    _redraw();
}

void MainWindow::_step_operations()
{
    _guarded([this] { _step(); }, false);
}

void MainWindow::_step()
{
    PassScope pass(_passes);
    const std::vector<RecordPtr> records = _supervisor->boards();
    // Taken before the update, since the comparison below needs the keys that were busy
    // beforehand.
    const std::set<QString> busy = _operations.busy_keys();
    std::vector<BoardLink> links;
    links.reserve(records.size());
    for (const RecordPtr& record : records)
        links.push_back(record_link(*record));
    _operations.update(links);
    // With A and B busy before and only B after, A has finished, so the window redraws at once. A
    // board that merely became busy triggers nothing here.
    if (!difference(busy, _operations.busy_keys()).empty()) {
        _redraw();
        return;
    }
    const std::set<QString> refreshing = _status.refreshing_keys();
    if (!refreshing.empty()) {
        _poll(records, false);
        if (!difference(refreshing, _status.refreshing_keys()).empty()) {
            _redraw();
            return;
        }
    }
    // Reached only when nothing finished in this step; the stepper is started again only while an
    // operation or a status refresh is still under way.
    if (!_operations.busy_keys().empty() || !_status.refreshing_keys().empty())
        _stepper->start(STEP_MS);
}

BoardStatuses MainWindow::_poll(const std::vector<RecordPtr>& records, bool tick)
{
    PollPass pass;
    pass.paused = _operations.paused_keys();
    QStringList keys;
    for (const RecordPtr& record : records)
        keys << record->key;
    pass.listeners = _devices.listener_keys(keys);
    pass.selected = _devices.selected();
    pass.rereads = _operations.rereads();
    pass.tick = tick;
    return _status.update(polled_boards(records), pass);
}

// Runs `work` and lets no exception out to the caller: a failure goes to _tick_failed, and a
// failure while reporting it is dropped. Only work passed with `recovers` set may end a fault, so
// a good step or handler leaves the fault line up until a whole tick succeeds.
void MainWindow::_guarded(const std::function<void()>& work, bool recovers)
{
    try {
        work();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        try {
            _tick_failed(failure);
        } catch (...) {
        }
        return;
    }
    if (!recovers)
        return;
    try {
        _tick_recovered();
    } catch (...) {
    }
}

void MainWindow::_tick_failed(const std::exception_ptr& failure)
{
    // Counts failures from steps and handlers too, since all of them come through _guarded.
    ++_tick_failures;
    _fault_line->setText(strings::fill(QString::fromUtf8(strings::TICK_FAILURE_DETAIL),
                                       {{QStringLiteral("failure"), QString::fromUtf8(strings::TICK_FAILURE)},
                                        {QStringLiteral("error"), kind_of(failure)}}));
    _fault_line->show();
    const FailureKey key = failure_key(failure);
    if (!_tick_failures_seen.contains(key)) {
        const QStringList report = failure_report(failure);
        _log(QStringLiteral("the window tick failed — traceback follows, written once per failure"));
        for (const QString& line : report)
            _log(QStringLiteral("  ") + line);
        // Marked as seen only after the log lines are written: if logging throws, the next such
        // failure is reported again.
        _tick_failures_seen.insert(key);
        // The record masks passphrases in what it is given; this copy is masked here, since a
        // command a failure quotes can carry one.
        for (const QString& line : report)
            std::fprintf(stderr, "%s\n", redact(line).toLocal8Bit().constData());
        std::fflush(stderr);
    }
    theme::style(_fault_line, QStringLiteral("color: ") + theme::colour(QStringLiteral("alert")) + QLatin1Char(';'));
}

void MainWindow::_tick_recovered()
{
    // Without a failure since the last recovery there is nothing to log or clear, which is the
    // usual case each tick.
    if (_tick_failures == 0)
        return;
    _log(QStringLiteral("the window tick recovered after ") + QString::number(_tick_failures)
         + QStringLiteral(" failing ticks"));
    _tick_failures = 0;
    // Forgetting the seen failures means the same one is written out in full again if it returns
    // after a recovery.
    _tick_failures_seen.clear();
    _fault_line->clear();
    _fault_line->hide();
}

BoardStatuses MainWindow::_statuses() const
{
    BoardStatuses statuses;
    for (const auto& [key, status] : _devices.statuses())
        statuses.set(key, status);
    return statuses;
}

Roles& MainWindow::_roles() const
{
    return _devices.roles();
}

void MainWindow::_changed()
{
    if (_passes > 0)
        _redraw_later();
    else
        _redraw();
}

void MainWindow::_redraw_later()
{
    // Requests made while the timer runs share one redraw; starting it again would push that
    // redraw back each time.
    if (!_later->isActive())
        _later->start();
}

void MainWindow::_handled(const std::function<void()>& work)
{
    _guarded(work, false);
}

}  // namespace ostravel::window
