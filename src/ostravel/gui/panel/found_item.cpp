/*
 * Stores the broadcast as item data, but answers the display and edit roles from two strings
 * copied at construction.
 */
#include "ostravel/gui/panel/found_item.h"

namespace ostravel::panel {

FoundItem::FoundItem(const Broadcast& broadcast, const QString& label)
    : _name(broadcast.name), _label(label)
{
    setData(QVariant::fromValue(broadcast), Qt::UserRole);
}

QVariant FoundItem::data(int role) const
{
    if (role == Qt::DisplayRole)
        return _label;
    if (role == Qt::EditRole)
        return _name;
    // The user role also ends here and returns the stored broadcast.
    return QStandardItem::data(role);
}

}  // namespace ostravel::panel
