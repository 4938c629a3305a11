#include "ostravel/gui/widgets/plain.h"

#include <QTextDocument>

namespace ostravel::gui {

QString plain_tip(const QString& text)
{
    // The same test the tooltip itself applies, so exactly the texts it would render as markup
    // are wrapped.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt>") + Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) +
           QStringLiteral("</qt>");
}

}  // namespace ostravel::gui
