#pragma once
// A role badge that counts its paints, to tell which calls and which frames of its wave repaint
// it.

#include "ostravel/gui/widgets/roleart.h"

namespace ostravel::test {

class CountedBadge : public RoleBadge
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        ++paints;
        RoleBadge::paintEvent(event);
    }
};

}  // namespace ostravel::test
