#pragma once
// Small helpers the board panel's state rules share: the "Unavailable: {reason}" sentence of a
// disabled control, a tooltip written only when it changes and always shown as plain text
// (board text included), and whether a selector's popup list is open. GUI thread only.

#include "ostravel/gui/widgets/plain.h"
#include "ostravel/strings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QString>
#include <QWidget>

namespace ostravel::panel {

inline QString unavailable(const QString& reason)
{
    return strings::fill(strings::UNAVAILABLE, {{QStringLiteral("reason"), reason}});
}

inline void set_tip(QWidget* widget, const QString& tip)
{
    const QString wanted = gui::plain_tip(tip);
    if (widget->toolTip() != wanted)
        widget->setToolTip(wanted);
}

inline bool popup_open(const QComboBox* selector)
{
    return selector->view()->isVisible();
}

}  // namespace ostravel::panel
