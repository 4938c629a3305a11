// The main window's view options (the AT traffic strip, the Advanced switch, the frameless
// chrome and the theme) and the size it opens at.

#include "ostravel/gui/window/main_window.h"

#include "ostravel/gui/chrome/chrome.h"
#include "ostravel/gui/theme/theme.h"
#include "ostravel/gui/widgets/motion.h"
#include "ostravel/gui/widgets/toggle.h"
#include "ostravel/gui/window/boards_sidebar.h"
#include "ostravel/gui/window/settings_store.h"
#include "ostravel/gui/window/traffic_monitor.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace ostravel::window {

void MainWindow::_on_monitor_toggled(bool checked)
{
    _handled([this, checked] {
        _traffic_strip->setVisible(checked);
        _monitor->setVisible(checked);
        if (!checked)
            return;
        if (!_strip_sized) {
            _strip_sized = true;
            // The splitter shows the strip's handle only when it next lays out; until then it
            // would hand the handle's room to the strip and take it back unevenly later. The
            // room is the handle's own extent, which a style sheet's border can make larger
            // than the handle width.
            _split->refresh();
            const int handle = _split->handle(1)->sizeHint().height();
            const int page = _split->height() - handle - TRAFFIC_STRIP_HEIGHT;
            _split->setSizes({page, TRAFFIC_STRIP_HEIGHT});
        }
        // The redraw leaves a hidden monitor alone: bring in what the workers logged meanwhile.
        _monitor->refresh(_supervisor->boards(), _statuses());
    });
}

void MainWindow::_on_advanced(bool checked)
{
    _handled([this, checked] {
        _advanced = checked;
        _settings->setValue(QString::fromUtf8(ADVANCED_KEY), checked);
        _redraw();
    });
}

void MainWindow::set_advanced(bool shown)
{
    // A change runs _on_advanced through the switch's own signal, as a click does.
    _advanced_toggle->setChecked(shown);
}

void MainWindow::_apply_chrome()
{
    const bool frameless = theme::active().chrome == QStringLiteral("custom");
    if (frameless == _frameless)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::FramelessWindowHint, frameless);
    _title_bar->setVisible(frameless);
    _resizer->set_active(frameless);
    _frameless = frameless;
    // Changing the window's flags hides a shown window.
    if (visible)
        show();
}

void MainWindow::_on_theme(const QString& key)
{
    _handled([this, key] {
        theme::apply(key);
        _apply_chrome();
        motion::soften_switch(this);
        _redraw();
    });
}

void MainWindow::_show_page(QWidget* page)
{
    if (_detail_stack->currentWidget() == page)
        return;
    _detail_stack->setCurrentWidget(page);
}

int MainWindow::_vertical_spacing(const QVBoxLayout* layout) const
{
    const int spacing = layout->spacing();
    if (spacing >= 0)
        return spacing;
    return std::max(0, style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
}

QSize MainWindow::_default_size() const
{
    const QSize panel = _widest_panel();
    const QMargins outer = centralWidget()->layout()->contentsMargins();
    const QMargins boards = _boards_layout->contentsMargins();
    const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int gap = _vertical_spacing(_boards_layout);

    const int chrome_x = outer.left() + outer.right() + boards.left() + boards.right() + _sidebar->width() + gap
                         + scroll_bar;
    const int chrome_y = menuWidget()->sizeHint().height()
                         + std::max(_boards_title->sizeHint().height(), _summary->sizeHint().height()) + gap
                         + outer.top() + outer.bottom() + boards.top() + boards.bottom();
    const QSize wanted(panel.width() + chrome_x, chrome_y + panel.height());

    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return wanted;
    const QRect available = screen->availableGeometry();
    return {std::min(wanted.width(), available.width()), std::min(wanted.height(), available.height())};
}

}  // namespace ostravel::window
