#pragma once
// What a user would see cut in a shown window: a label, field, button or picture drawn in less
// room than it needs. A word-wrapped label needs its height for the width it was given, a
// picture its whole size inside the label's contents, a field or button its minimum size hint,
// and any other widget the minimum height it was given.
// Header only: the support library carries no widgets.

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace ostravel::test {

// A sentence naming the first shown child of `window` that is squeezed, or empty when none is.
inline QString squeezed_child(const QWidget* window)
{
    for (const QWidget* child : window->findChildren<QWidget*>()) {
        if (!child->isVisibleTo(window))
            continue;
        const bool plain = qobject_cast<const QLabel*>(child) || qobject_cast<const QLineEdit*>(child) ||
                           qobject_cast<const QAbstractButton*>(child) || qobject_cast<const QComboBox*>(child);
        // Lists and trees say what they need with a minimum size of their own.
        QSize needed(0, plain ? child->minimumSizeHint().height() : child->minimumHeight());
        if (child->hasHeightForWidth())
            needed.setHeight(child->heightForWidth(child->width()));
        QSize room = child->size();
        if (const auto* label = qobject_cast<const QLabel*>(child); label && !label->pixmap().isNull()) {
            needed = label->pixmap().deviceIndependentSize().toSize();
            room = label->contentsRect().size();
        }
        if (room.width() < needed.width() || room.height() < needed.height()) {
            const QString name = child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                                               : child->objectName();
            const auto* label = qobject_cast<const QLabel*>(child);
            return QStringLiteral("%1 \"%2\" has %3×%4 of the %5×%6 it needs")
                .arg(name, label ? label->text().left(40) : QString())
                .arg(room.width())
                .arg(room.height())
                .arg(needed.width())
                .arg(needed.height());
        }
    }
    return QString();
}

}  // namespace ostravel::test
