#pragma once
// Room for what a dialog comes to show after it has opened. A dialog sizes itself to its
// contents when it first shows; after that the toolkit only holds it at its layout's minimum
// size, which counts a word-wrapped line as a single line. A reason line that appears, a result
// that wraps to three lines or a picture revealed later is then fitted into the room the dialog
// already had, and the widgets around it are squeezed below the height they need: a text field
// loses its lower edge, a code loses its quiet zone.
//
// `keep_room` watches a dialog: whenever its layout is redone while it is shown, the dialog
// grows until every shown child has at least the room it needs at the dialog's width, and no
// further than its screen's available area, moving back within the screen where growing would
// cross an edge. It never shrinks a dialog, so what the user made larger stays so.

class QWidget;

namespace ostravel::gui {

void keep_room(QWidget* dialog);

}  // namespace ostravel::gui
