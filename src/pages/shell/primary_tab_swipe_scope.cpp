/*
 * Climbs the parent chain starting at the widget itself, so a shell passed in yields its own
 * controller.
 */
#include "pages/shell/primary_tab_swipe_scope.h"

#include "pages/shell/main_shell.h"

PrimaryTabSwipeController *PrimaryTabSwipeScope::maybeOf(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *shell = qobject_cast<const MainShell *>(at))
            return &const_cast<MainShell *>(shell)->swipeController();
    }
    return nullptr;
}
