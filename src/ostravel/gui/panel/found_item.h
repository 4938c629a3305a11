#pragma once
// One row of the board panel's found-broadcast box: it carries its Broadcast under the user role
// and answers for its texts itself. The list shows the row's label (the display text, with the
// identifier when the name repeats); while the box takes typed names, a picked row puts the
// broadcast's plain name into the edit field (the edit role), never the label's marks. Any other
// role is answered as by a plain item. GUI thread only.

#include "ostravel/control/configs.h"

#include <QStandardItem>
#include <QString>

namespace ostravel::panel {

class FoundItem : public QStandardItem
{
public:
    FoundItem(const Broadcast& broadcast, const QString& label);

    QVariant data(int role = Qt::UserRole + 1) const override;

private:
    QString _name;
    QString _label;
};

}  // namespace ostravel::panel
