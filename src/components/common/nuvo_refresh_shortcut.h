#pragma once

#include <QKeySequence>
#include <QList>

#include <functional>

class QShortcut;
class QWidget;

// Refresh keys held as a shortcut of a widget: unlike a key press on its way up, a shortcut fires while a widget
// inside takes key presses (a field being typed in), wherever its context says it applies.
struct NuvoRefreshShortcut final {
    QList<QKeySequence> keys;
    Qt::ShortcutContext context = Qt::WidgetWithChildrenShortcut;

    // The platform's refresh keys (QKeySequence::Refresh, every binding of it).
    [[nodiscard]] static NuvoRefreshShortcut standard(Qt::ShortcutContext context);
    // F5 and Ctrl+R, whatever the platform binds.
    [[nodiscard]] static NuvoRefreshShortcut f5OrCtrlR(Qt::ShortcutContext context);
};

// Installs shortcut's keys on owner, whose child the shortcut is (owner and the context decide where it fires),
// running refresh each time it fires.
QShortcut *installRefreshShortcut(QWidget *owner, const NuvoRefreshShortcut &shortcut, std::function<void()> refresh);
