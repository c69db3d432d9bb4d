/*
 * Builds sets of refresh keys and installs them on a widget as one QShortcut, which lives and dies
 * with that widget.
 */
#include "components/common/nuvo_refresh_shortcut.h"

#include <QShortcut>
#include <QWidget>

NuvoRefreshShortcut NuvoRefreshShortcut::standard(Qt::ShortcutContext context)
{
    // The list comes from the platform's bindings, so its length varies.
    return { QKeySequence::keyBindings(QKeySequence::Refresh), context };
}

NuvoRefreshShortcut NuvoRefreshShortcut::f5OrCtrlR(Qt::ShortcutContext context)
{
    return { { QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) }, context };
}

QShortcut *installRefreshShortcut(QWidget *owner, const NuvoRefreshShortcut &shortcut, std::function<void()> refresh)
{
    auto *installed = new QShortcut(owner);
    installed->setKeys(shortcut.keys);
    installed->setContext(shortcut.context);
    QObject::connect(installed, &QShortcut::activated, owner, [refresh = std::move(refresh)] {
        // The refresh may take the owner, and the shortcut with it, away.
        const std::function<void()> run = refresh;
        // Running the local copy keeps the callback's captures alive until it returns.
        run();
    });
    return installed;
}
