#include "ostravel/gui/theme/restyle.h"

#include "ostravel/gui/theme/theme.h"

#include <QApplication>
#include <QEvent>
#include <QStyle>

namespace ostravel::theme {

namespace {

// Parents before children. A window of the subtree that is open (an open popup) is on screen,
// so it stays in the switch's own pass.
void collect(QWidget* widget, std::vector<QPointer<QWidget>>& out)
{
    out.emplace_back(widget);
    for (QObject* child : widget->children()) {
        auto* sub = qobject_cast<QWidget*>(child);
        if (sub && !(sub->isWindow() && sub->isVisible()))
            collect(sub, out);
    }
}

}  // namespace

Restyle::Restyle(QObject* parent)
    : QObject(parent)
    , _keeper(std::make_unique<QWidget>())
{
    _keeper->setStyleSheet(QStringLiteral("/* keeps the style sheet styles' store */"));
}

void Restyle::apply(const std::vector<QWidget*>& roots, const QString& key)
{
    if (theme_for(key).qss.isEmpty() || active().qss.isEmpty()) {
        finish_all();
        theme::apply(key);
        return;
    }
    for (QWidget* root : roots)
        _park(root);
    // The switch also sends a style change to every widget without a style of its own, and a
    // combo box answers one with real work; a parked widget gets its own when it is finished.
    // That holds for roots still waiting from an earlier switch too.
    std::vector<QPointer<QWidget>> quiet;
    for (const Parked& parked : _parked) {
        for (const QPointer<QWidget>& widget : parked.widgets) {
            if (widget && !widget->testAttribute(Qt::WA_SetStyle)) {
                widget->setAttribute(Qt::WA_SetStyle);
                quiet.push_back(widget);
            }
        }
    }
    const auto release = [&quiet] {
        for (const QPointer<QWidget>& widget : quiet) {
            if (widget)
                widget->setAttribute(Qt::WA_SetStyle, false);
        }
    };
    try {
        theme::apply(key);
    } catch (...) {
        release();
        finish_all();
        throw;
    }
    release();
    _finish_later();
}

void Restyle::_park(QWidget* root)
{
    if (!root || root->isVisible() || !root->testAttribute(Qt::WA_WState_Polished))
        return;
    for (const Parked& parked : _parked) {
        if (parked.root == root)
            return;
    }
    Parked parked{root, {}};
    std::vector<QPointer<QWidget>> widgets;
    collect(root, widgets);
    // Only marked: a widget keeps the old sheet's look, and the sheet's stop on palette changes,
    // until it is finished. Undone now, each would take every palette change of the switch
    // down its whole subtree.
    for (const QPointer<QWidget>& widget : widgets) {
        if (!widget->testAttribute(Qt::WA_WState_Polished))
            continue;
        widget->setAttribute(Qt::WA_WState_Polished, false);
        parked.widgets.push_back(widget);
    }
    root->installEventFilter(this);
    _parked.push_back(std::move(parked));
}

void Restyle::finish(QWidget* root)
{
    for (std::size_t i = 0; i < _parked.size(); ++i) {
        if (_parked[i].root == root) {
            _finish_at(i);
            return;
        }
    }
}

void Restyle::finish_all()
{
    while (!_parked.empty())
        _finish_at(0);
}

void Restyle::_finish_later()
{
    if (_queued || _parked.empty())
        return;
    _queued = true;
    QMetaObject::invokeMethod(this, &Restyle::_finish_next, Qt::QueuedConnection);
}

void Restyle::_finish_next()
{
    _queued = false;
    if (_parked.empty())
        return;
    _finish_at(0);
    _finish_later();
}

void Restyle::_finish_at(std::size_t index)
{
    Parked parked = std::move(_parked[index]);
    _parked.erase(_parked.begin() + std::ptrdiff_t(index));
    if (parked.root)
        parked.root->removeEventFilter(this);
    // What the switch does to every polished widget, in its order: all are undone, all are
    // polished, then all are told. The undoing is the new style's, which restores what the old
    // one changed: style sheet styles keep what they changed in one store that they share.
    QStyle* style = QApplication::style();
    for (const QPointer<QWidget>& widget : parked.widgets) {
        if (widget)
            style->unpolish(widget);
    }
    for (const QPointer<QWidget>& widget : parked.widgets) {
        if (!widget)
            continue;
        widget->setAttribute(Qt::WA_WState_Polished);
        if (widget->style() == style)
            style->polish(widget);
        else
            widget->setStyleSheet(widget->styleSheet());
    }
    QEvent change(QEvent::StyleChange);
    for (const QPointer<QWidget>& widget : parked.widgets) {
        if (!widget || widget->testAttribute(Qt::WA_SetStyle))
            continue;
        QCoreApplication::sendEvent(widget, &change);
        widget->update();
    }
}

bool Restyle::eventFilter(QObject* watched, QEvent* event)
{
    // A page shown by a road that did not finish it first: finished before its first paint,
    // and laid out again with the new sheet's sizes.
    if (event->type() == QEvent::Show) {
        for (std::size_t i = 0; i < _parked.size(); ++i) {
            if (_parked[i].root == watched) {
                _finish_at(i);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ostravel::theme
