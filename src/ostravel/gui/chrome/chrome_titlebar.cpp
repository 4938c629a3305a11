#include "ostravel/gui/theme/appicon.h"
#include "ostravel/gui/chrome/chrome.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QWindow>

#include <utility>

namespace ostravel::chrome {

MoveStarter system_move()
{
    return [](QWindow* window) { return window->startSystemMove(); };
}

ResizeStarter system_resize()
{
    return [](QWindow* window, Qt::Edges edges) { return window->startSystemResize(edges); };
}

}  // namespace ostravel::chrome

namespace {

const QString MAXIMIZE_GLYPH = QStringLiteral("\u2610");
const QString RESTORE_GLYPH = QStringLiteral("\u2750");

QPushButton* window_button(const QString& glyph, const QString& name, QWidget* parent)
{
    auto* button = new QPushButton(glyph, parent);
    button->setObjectName(name);
    // A window button never takes the keyboard focus from the field the user is typing in.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace

TitleBar::TitleBar(QWidget* window, QWidget* parent)
    : QWidget(parent), _window(window), _start_move(ostravel::chrome::system_move())
{
    setObjectName(QStringLiteral("titleBar"));
    setAttribute(Qt::WA_StyledBackground);

    _icon = new QLabel(this);
    _icon->setObjectName(QStringLiteral("titleIcon"));
    _mark = ostravel::appicon::mark().pixmap(16, 16);
    _tint_mark();

    _title = new QLabel(window->windowTitle(), this);
    _title->setObjectName(QStringLiteral("titleText"));
    _title->setTextFormat(Qt::PlainText);
    connect(window, &QWidget::windowTitleChanged, _title, &QLabel::setText);

    _minimize = window_button(QStringLiteral("\u2013"), QStringLiteral("windowMin"), this);
    connect(_minimize, &QPushButton::clicked, window, &QWidget::showMinimized);
    _maximize = window_button(MAXIMIZE_GLYPH, QStringLiteral("windowMax"), this);
    connect(_maximize, &QPushButton::clicked, this, &TitleBar::_toggle_maximized);
    _close = window_button(QStringLiteral("\u2715"), QStringLiteral("windowClose"), this);
    connect(_close, &QPushButton::clicked, window, &QWidget::close);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_icon);
    row->addSpacing(8);
    row->addWidget(_title);
    row->addSpacing(8);
    row->addStretch(1);
    row->addWidget(_minimize);
    row->addWidget(_maximize);
    row->addWidget(_close);

    window->installEventFilter(this);
}

void TitleBar::set_move_starter(ostravel::chrome::MoveStarter starter)
{
    _start_move = std::move(starter);
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event)
{
    if (!_window)
        return false;
    // Whatever changed the state (this bar, the window system, code), the glyph follows.
    if (watched == _window && event->type() == QEvent::WindowStateChange)
        _maximize->setText(_window->isMaximized() ? RESTORE_GLYPH : MAXIMIZE_GLYPH);
    return QWidget::eventFilter(watched, event);
}

void TitleBar::mousePressEvent(QMouseEvent* event)
{
    // A maximised window stays put: it has to be restored before it can be dragged.
    if (_window && event->button() == Qt::LeftButton && !_window->isMaximized()) {
        if (QWindow* handle = _window->windowHandle()) {
            // Where the window system cannot move the window, nothing moves; the press is
            // still the bar's.
            _start_move(handle);
            return;
        }
    }
    QWidget::mousePressEvent(event);
}

void TitleBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        _toggle_maximized();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void TitleBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        _tint_mark();
    QWidget::changeEvent(event);
}

// The artwork is white, which vanishes on a light bar: the mark keeps only its shape and takes
// the text colour, as the title beside it does.
void TitleBar::_tint_mark()
{
    const QColor colour = palette().color(QPalette::WindowText);
    if (_mark.isNull() || colour == _mark_colour)
        return;
    _mark_colour = colour;
    QPixmap tinted = _mark;
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), tinted.deviceIndependentSize().toSize()), colour);
    painter.end();
    _icon->setPixmap(tinted);
}

void TitleBar::_toggle_maximized()
{
    if (!_window)
        return;
    if (_window->isMaximized())
        _window->showNormal();
    else
        _window->showMaximized();
}
