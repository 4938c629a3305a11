// Which broadcast name a board holds, as the tool last read it.

#include "ostravel/status/record.h"

namespace ostravel {

bool BoardStatus::broadcast_name_answered() const
{
    // A placeholder counts: an absent instance has answered that it holds no name. An earlier
    // name stays answered after a later read failed.
    return name.text.has_value() && !name.unrecognised;
}

QSet<QString> BoardStatus::names_held() const
{
    QSet<QString> held;
    if (name_last_read.has_value())
        held.insert(*name_last_read);
    return held;
}

}  // namespace ostravel
