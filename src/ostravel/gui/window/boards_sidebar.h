#pragma once
// The boards column at the left of the main window: a heading that counts the boards and one
// entry per board (a state dot, the board's name and a one-line summary). The window hands it
// the whole list on every redraw and the column brings itself into line: the entry of a board
// it already shows is rendered again in place and never moves, new boards are appended at the
// bottom, and boards missing from the list are removed (one that comes back later is new, so it
// goes to the bottom). Pressing an entry, or Return, Enter or Space on a focused one, reports the
// board's key; the mark of the selected entry comes back from the window.
//
// Names and summaries hold board text: the labels show plain text, cut at the right end to the
// width they have, and the tooltip shows the full texts escaped. GUI thread only.

#include "ostravel/ordered_map.h"

#include <QFrame>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

// One board's row in the column. Declared outside any namespace: the style sheet addresses it by
// its type name, with its `selected` property.
class SidebarEntry : public QFrame
{
    Q_OBJECT
public:
    explicit SidebarEntry(const QString& key, QWidget* parent = nullptr);

    // Shows the board's texts and dot colour; changes the tooltip, the dot's style sheet and the
    // selection mark only when they differ from what is shown.
    void render(const QString& name, const QString& summary, const QString& dot_colour, bool selected);
    // Marks or clears the entry, re-polishing it only when the mark changes.
    void set_marked(bool selected);
    bool marked() const;

    // Inspection.
    QString name_shown() const;
    QString summary_shown() const;
    QString dot_style() const;

    const QString key;

signals:
    void clicked(const QString& key);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _show_text();

    QLabel* _dot = nullptr;
    QLabel* _name = nullptr;
    QLabel* _summary = nullptr;
    QString _name_text;
    QString _summary_text;
    bool _rendered = false;
    std::optional<QString> _dot_colour;
    // Mirrors the "selected" property the style sheet selects on, so reading it costs no lookup.
    bool _marked = false;
};

namespace ostravel::window {

inline constexpr int SIDEBAR_WIDTH = 230;
// The dot: U+25CF BLACK CIRCLE.
inline constexpr char SIDEBAR_DOT[] = "\u25cf";

// What the column shows of one board.
struct SidebarItem {
    QString key;
    QString name;
    QString summary;
    QString dot;  // a colour a style sheet accepts, such as "#9a9a9a"
};

// `text` cut at its right end with an ellipsis to the width of `label`'s contents; unchanged when
// it fits or when the label has no width yet.
QString elided(const QLabel* label, const QString& text);

class BoardsSidebar : public QWidget
{
    Q_OBJECT
public:
    explicit BoardsSidebar(QWidget* parent = nullptr);

    void show_boards(const std::vector<SidebarItem>& entries, const std::optional<QString>& selected);
    // Marks the entry of `key` and clears every other mark; none clears them all.
    void set_selected(const std::optional<QString>& key);

    // Inspection. `entry` throws std::out_of_range for a key without an entry.
    SidebarEntry* entry(const QString& key) const;
    QVBoxLayout* entry_layout() const { return _entries_box; }
    QString heading() const;
    // The keys of the entries from top to bottom.
    QStringList column() const;

signals:
    void board_selected(const QString& key);

private:
    QLabel* _count = nullptr;
    QVBoxLayout* _entries_box = nullptr;
    ostravel::OrderedMap<QString, SidebarEntry*> _entries;  // in the order they were made; not owned
};

}  // namespace ostravel::window
