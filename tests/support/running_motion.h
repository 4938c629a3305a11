#pragma once
// Counts what moves under a widget: its running animations, which the toolkit's shared timer
// drives, and its running timelines (the role badge's wave ticks on a timer of its own).

#include <QAbstractAnimation>
#include <QTimeLine>
#include <QWidget>

namespace ostravel::test {

inline int running_motion(const QWidget* widget)
{
    int count = 0;
    for (const QAbstractAnimation* animation : widget->findChildren<QAbstractAnimation*>())
        count += animation->state() == QAbstractAnimation::Running;
    for (const QTimeLine* timeline : widget->findChildren<QTimeLine*>())
        count += timeline->state() == QTimeLine::Running;
    return count;
}

}  // namespace ostravel::test
