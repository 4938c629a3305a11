#pragma once
// Measures of the board panel that need no board: the box captions and the caption column's
// width, the longest texts the board-supplied lines can show, and the size a panel needs for
// them, from which the main window takes its default size before any board is attached.
//
// "Longest" counts characters (code points), never rendered width, and a tie goes to the
// candidate listed first. Each call works afresh from the catalogue and the panel's tables.
// GUI thread only.

#include <QSize>
#include <QString>
#include <QStringList>

class QLabel;

namespace ostravel::panel {

// The candidate with the most characters (code points); the first of equally long ones.
QString longest_text(const QStringList& candidates);

// A new, unparented label showing `text`, named "boxCaption" for the style sheet.
QLabel* _box_caption(const QString& text);

// The largest advance of `texts` in the font of a plain label, plus 8 pixels.
int _widest_caption(const QStringList& texts);

// The longest word of the two signal tables, the special signal words and two status texts.
QString widest_signal_word();
// The longer USB ID line: unread, or the most a changed pair can read.
QString widest_usb_id_line();
// "⚠ " and the longer version flag word.
QString widest_version_flag();
// The longest firmware-update brief (100 %, 45 s).
QString widest_update_brief();

// The larger width and the larger height of a probe panel's minimum size, measured with the
// widest texts once as a Source and once as a Sink. The probe is never shown, raises nothing
// and is deleted when the event loop next runs.
QSize widest_panel_size();

}  // namespace ostravel::panel
