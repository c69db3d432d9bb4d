#pragma once

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

namespace testsupport {

// The texts of the labels under root that show on screen with it, in the order of the widget tree.
inline QStringList shownTexts(QWidget *root)
{
    QStringList shown;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            shown.append(label->text());
    return shown;
}

// The button of that name that shows with root; none when it is hidden (content replaced on a reload lingers
// until it is deleted).
inline QPushButton *shownButton(QWidget *root, const QString &name)
{
    for (QPushButton *found : root->findChildren<QPushButton *>(name))
        if (found->isVisibleTo(root))
            return found;
    return nullptr;
}

// Whether the widget shows and lies wholly inside the viewport of every scroll area around it.
inline bool inViewOfEveryScrollArea(QWidget *widget)
{
    if (!widget || !widget->isVisible())
        return false;
    for (QWidget *at = widget->parentWidget(); at; at = at->parentWidget()) {
        auto *area = qobject_cast<QScrollArea *>(at);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        const QRect shown(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
        if (!area->viewport()->rect().contains(shown))
            return false;
    }
    return true;
}

} // namespace testsupport
