// The board panel's operation line (what is being done to the board, or how the last operation
// or firmware update ended, in its colour), the retry offer (withheld while the board's state
// refuses the control that asks for the operation), the progress flag, and the update
// brief beside the firmware version. The main window reads the first three for its status bar.

#include "ostravel/gui/panel/board_panel.h"

#include "ostravel/controller/state_refusals.h"
#include "ostravel/dfu/report.h"
#include "ostravel/gui/panel/widest.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QFontMetrics>
#include <QLabel>

namespace strings = ostravel::strings;

namespace {

QString sheet(const char* token)
{
    return QStringLiteral("color: ") + ostravel::theme::colour(QString::fromLatin1(token)) + QLatin1Char(';');
}

}  // namespace

void BoardPanel::_update_operation(const Record& /*record*/, const ostravel::panel::RunnerView& operation,
                                   const ostravel::panel::UpdateView* update)
{
    const QString quiet = sheet("muted");
    const QString failed = sheet("alert");
    const QString warned = sheet("caution");
    const std::optional<QString> refusal = operation.refusal();
    _operation_progress = false;

    // A running firmware update speaks for the board, whatever its runner holds.
    if (update) {
        const std::optional<QString> progress = update->progress();
        const ostravel::dfu::UpdateReport* report = update->report();
        _operation_progress = progress.has_value();
        if (progress) {
            _operation.setText(*progress);
            ostravel::panel::style(&_operation, quiet);
        } else {
            _operation.setText(report ? report->display() : QString());
            ostravel::panel::style(&_operation, report && report->ok ? quiet : failed);
        }
        _operation.setVisible(true);
        _retry.setVisible(false);
        _show_update_brief(update->brief(), _operation.text(), !report || report->ok);
        return;
    }

    const std::optional<QString> progress = operation.progress();
    const ostravel::Outcome* outcome = operation.outcome();
    // A firmware update's result stays beside the version until the runner has news.
    if (!progress && outcome && outcome->title == QString::fromUtf8(strings::OP_FIRMWARE_UPDATE))
        _show_update_brief(QString::fromUtf8(outcome->ok ? strings::UPDATE_BRIEF_DONE : strings::UPDATE_BRIEF_FAILED),
                           outcome->display(), outcome->ok);
    else
        _show_update_brief(QString(), QString(), true);

    _operation_progress = progress.has_value();
    if (progress) {
        const QString line = strings::fill(strings::OPERATION_PROGRESS,
                                           {{QStringLiteral("progress"), *progress}, {QStringLiteral("note"), operation.note()}});
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        _operation.setText(line.left(end));
        ostravel::panel::style(&_operation, quiet);
    } else if (!outcome) {
        _operation.setText(QString());
    } else {
        _operation.setText(outcome->display());
        ostravel::panel::style(&_operation, !outcome->ok ? failed : outcome->warning.value_or(QString()).isEmpty() ? quiet : warned);
    }
    _operation.setVisible(!_operation.text().isEmpty());
    // Retry only while its operation could be asked for again: not while what the board reports
    // refuses the control that asks for it (a Start answered too late, the board now on the air).
    const std::optional<QString> again = operation.retry_title();
    const bool state_refuses = again && _device && ostravel::retry_refusal(*again, ostravel::role_facts(*_device));
    _retry.setVisible(operation.retry_offered() && !refusal && !state_refuses);
}

int BoardPanel::_update_brief_bound() const
{
    const QFont font = _update_brief->font();
    if (!_brief_bound || _brief_bound->first != font)
        _brief_bound.emplace(font, QFontMetrics(font).horizontalAdvance(ostravel::panel::widest_update_brief()) + 4);
    return _brief_bound->second;
}

void BoardPanel::_show_update_brief(const QString& brief, const QString& whole, bool ok)
{
    // Every redraw of every panel comes here, nearly always with what is shown already.
    const int bound = _update_brief_bound();
    BriefShown shown{brief, whole, ok, _update_brief->font(), bound, &ostravel::theme::active()};
    if (_brief_shown == shown)
        return;
    _brief_shown = std::move(shown);
    _update_brief_full = brief;
    _update_brief->setMaximumWidth(bound);
    const QString drawn = _update_brief->fontMetrics().elidedText(brief, Qt::ElideRight, bound);
    if (_update_brief->text() != drawn)
        _update_brief->setText(drawn);
    const QString tip = ostravel::gui::plain_tip(whole);
    if (_update_brief->toolTip() != tip)
        _update_brief->setToolTip(tip);
    ostravel::theme::style(_update_brief, QStringLiteral("color: ") +
                                              ostravel::theme::colour(ok ? QStringLiteral("muted") : QStringLiteral("alert")) +
                                              QLatin1Char(';'));
    _update_brief->setVisible(!brief.isEmpty());
}
