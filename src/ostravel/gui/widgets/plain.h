#pragma once
// Text from a board or from the air, shown so that it can never act as markup. Labels that
// show such text are set to plain text by their owners; tooltips cannot be, because the
// toolkit decides per tooltip whether it is rich text. `plain_tip` makes that decision safe:
// a text the toolkit would take for markup comes back escaped inside an explicit rich-text
// wrapper (line breaks kept), so it shows exactly as typed; any other text comes back unchanged,
// since the toolkit already shows it as it stands.

#include <QString>

namespace ostravel::gui {

QString plain_tip(const QString& text);

}  // namespace ostravel::gui
