#pragma once

#include <QLabel>
#include <QPushButton>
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

} // namespace testsupport
