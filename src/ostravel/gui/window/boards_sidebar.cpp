/*
 * Keeps a scrolling column of board entries in step with a list handed in by the caller.
 * `show_boards` matches items to entries by key, makes or re-renders entries, then drops those
 * whose key is gone; `_entries` finds an entry by key, while `_entries_box` holds the order on
 * screen. An entry remembers what it last showed, so rendering the same content again costs
 * little, and it keeps the full texts so that a resize can cut them anew. A press travels out as
 * `clicked`, then `board_selected`; the mark changes only when the caller passes a selection back
 * in.
 */
#include "ostravel/gui/window/boards_sidebar.h"

#include "ostravel/gui/theme/theme.h"
#include "ostravel/strings.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QSet>
#include <QStyle>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// The tooltip holds board text: escaped inside an explicit rich-text wrapper, so that a name
// like "<b>x</b>" shows as typed, with the line feed kept.
QString tooltip_for(const QString& described)
{
    return QStringLiteral("<p style='white-space:pre'>") + described.toHtmlEscaped() + QStringLiteral("</p>");
}

// A style sheet rule that depends on a property is not applied again when the property changes;
// unpolishing and polishing makes the style evaluate it afresh.
void repolish(QWidget* widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

}  // namespace

SidebarEntry::SidebarEntry(const QString& key, QWidget* parent) : QFrame(parent), key(key)
{
    setAttribute(Qt::WA_StyledBackground, true);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by the Tab key only, so clicking an entry does not take the focus from where it
    // was.
    setFocusPolicy(Qt::TabFocus);

    _dot = new QLabel(QString::fromUtf8(ostravel::window::SIDEBAR_DOT));
    _dot->setFixedWidth(14);
    _name = new QLabel;
    _name->setObjectName(QStringLiteral("sidebarName"));
    _summary = new QLabel;
    _summary->setObjectName(QStringLiteral("sidebarSummary"));
    for (QLabel* label : {_dot, _name, _summary})
        label->setTextFormat(Qt::PlainText);
    // With the width ignored, a long name cannot widen the row; the layout sets the width and the
    // text is cut to it.
    for (QLabel* label : {_name, _summary})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->addWidget(_dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(_name);
    texts->addWidget(_summary);
    row->addLayout(texts, 1);
}

void SidebarEntry::render(const QString& name, const QString& summary, const QString& dot_colour, bool selected)
{
    // Every redraw renders every entry, and nearly always with what it already shows: each part
    // is written only when its input changed. Fitting a text to its label lays it out, the
    // dearest part; a resize fits the texts by itself.
    if (!_rendered || name != _name_text || summary != _summary_text) {
        // The flag makes the first render write the tooltip and description even when both texts
        // are empty and so equal the initial fields.
        _rendered = true;
        _name_text = name;
        _summary_text = summary;
        // Reads the two stored texts, so it must come after they are set.
        _show_text();
        const QString described = name + QLatin1Char('\n') + summary;
        setToolTip(tooltip_for(described));
        setAccessibleDescription(described);
    }
    // No stored colour means that nothing has been styled yet, which differs from an empty colour
    // string.
    if (!_dot_colour || *_dot_colour != dot_colour) {
        _dot_colour = dot_colour;
        ostravel::theme::style(_dot, QStringLiteral("color: ") + dot_colour + QLatin1Char(';'));
    }
    set_marked(selected);
}

void SidebarEntry::set_marked(bool selected)
{
    if (_marked == selected)
        return;
    // The property has to change before the re-polish, which is when the style reads it.
    _marked = selected;
    setProperty("selected", selected);
    repolish(this);
}

bool SidebarEntry::marked() const
{
    return _marked;
}

QString SidebarEntry::name_shown() const
{
    return _name->text();
}

QString SidebarEntry::summary_shown() const
{
    return _summary->text();
}

QString SidebarEntry::dot_style() const
{
    return _dot->styleSheet();
}

void SidebarEntry::mousePressEvent(QMouseEvent* event)
{
    // Selection happens on the press, without waiting for the release; other buttons only reach
    // the base class.
    if (event->button() == Qt::LeftButton)
        emit clicked(key);
    QFrame::mousePressEvent(event);
}

void SidebarEntry::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        emit clicked(key);
        event->accept();
        return;
    default:
        // Keys not handled here go to the base class, so that Tab and the like keep working.
        QFrame::keyPressEvent(event);
    }
}

void SidebarEntry::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The cut starts from the full texts, not from what the labels show, so a wider entry gets
    // back characters that an earlier cut removed.
    _show_text();
}

void SidebarEntry::_show_text()
{
    _name->setText(ostravel::window::elided(_name, _name_text));
    _summary->setText(ostravel::window::elided(_summary, _summary_text));
}

namespace ostravel::window {

QString elided(const QLabel* label, const QString& text)
{
    // Before the first layout there may be no width; the full text is shown then, and the entry's
    // next resize cuts it.
    const int width = label->contentsRect().width();
    if (width <= 0)
        return text;
    return label->fontMetrics().elidedText(text, Qt::ElideRight, width);
}

BoardsSidebar::BoardsSidebar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sidebar"));
    // A plain QWidget subclass paints its style sheet background only with this attribute.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedWidth(SIDEBAR_WIDTH);

    _count = new QLabel(QString::fromUtf8(strings::BOARDS_HEADING));
    _count->setTextFormat(Qt::PlainText);
    _count->setObjectName(QStringLiteral("sidebarHeading"));

    auto* host = new QWidget;
    host->setObjectName(QStringLiteral("sidebarBody"));
    auto* host_box = new QVBoxLayout(host);
    host_box->setContentsMargins(0, 0, 0, 0);
    _entries_box = new QVBoxLayout;
    _entries_box->setSpacing(2);
    host_box->addLayout(_entries_box);
    // The stretch below the entries takes the spare height, so a short list stays at the top.
    host_box->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("sidebarScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body follows the viewport's width. Together with the disabled horizontal bar, this makes
    // long texts get cut instead of scrolled.
    scroll->setWidgetResizable(true);
    scroll->setWidget(host);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->addWidget(_count);
    column->addWidget(scroll, 1);
}

// With A, B and C on screen, the list C, D, A re-renders C and A in place, appends D and removes
// B, which leaves A, C, D. The order of the list matters only for new boards.
void BoardsSidebar::show_boards(const std::vector<SidebarItem>& entries, const std::optional<QString>& selected)
{
    _count->setText(entries.empty() ? QString::fromUtf8(strings::BOARDS_HEADING)
                                    : strings::fill(QString::fromUtf8(strings::BOARDS_HEADING_COUNT),
                                                    {{QStringLiteral("count"), QString::number(entries.size())}}));
    QSet<QString> seen;
    for (const SidebarItem& item : entries) {
        seen.insert(item.key);
        // A key that occurs twice in the list finds the entry made for its first item, so the
        // later item's texts win, while the heading counts both.
        SidebarEntry* const* held = _entries.find(item.key);
        SidebarEntry* entry = held ? *held : nullptr;
        if (!entry) {
            entry = new SidebarEntry(item.key);
            connect(entry, &SidebarEntry::clicked, this, &BoardsSidebar::board_selected);
            _entries.set(item.key, entry);
            // Adding the entry to the layout also gives it a parent, the scrolled body, which then
            // owns it.
            _entries_box->addWidget(entry);
        }
        entry->render(item.name, item.summary, item.dot, selected && *selected == item.key);
    }

    // Keys are gathered first, because removing from `_entries` while looping over it would
    // disturb the loop.
    QStringList gone;
    for (const auto& [key, entry] : _entries) {
        if (!seen.contains(key))
            gone << key;
    }
    for (const QString& key : gone) {
        // The pointer is copied out before its slot in the map is removed.
        SidebarEntry* entry = *_entries.find(key);
        _entries.remove(key);
        _entries_box->removeWidget(entry);
        entry->setParent(nullptr);
        // Deletion waits for the event loop, since this call may have been set off by the entry's
        // own `clicked` signal. Losing its parent already takes it off the screen.
        entry->deleteLater();
    }
}

void BoardsSidebar::set_selected(const std::optional<QString>& key)
{
    // A key that has no entry clears all marks, just as no key does.
    for (const auto& [entry_key, entry] : _entries)
        entry->set_marked(key && *key == entry_key);
}

SidebarEntry* BoardsSidebar::entry(const QString& key) const
{
    SidebarEntry* const* held = _entries.find(key);
    if (!held)
        throw std::out_of_range("no sidebar entry for " + key.toStdString());
    return *held;
}

QString BoardsSidebar::heading() const
{
    return _count->text();
}

QStringList BoardsSidebar::column() const
{
    QStringList keys;
    // Reads the layout rather than the map, so the answer is the order on screen.
    for (int i = 0; i < _entries_box->count(); ++i) {
        if (auto* entry = qobject_cast<SidebarEntry*>(_entries_box->itemAt(i)->widget()))
            keys << entry->key;
    }
    return keys;
}

}  // namespace ostravel::window
