/*
 * Stops context menus and the copy, cut and paste keys before a widget sees them, by returning
 * true from the event filter while ClipboardGate is closed.
 */
#include "platform/clipboard/clipboard_shortcut_filter.h"

#include "platform/clipboard/clipboard_gate.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

bool ClipboardShortcutFilter::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // The gate is asked last, so the consent test runs only for these two event types on widgets.
    if ((type != QEvent::KeyPress && type != QEvent::ContextMenu) || !watched->isWidgetType()
        || ClipboardGate::allowed())
        return QObject::eventFilter(watched, event);

    // Has to come before the cast below, as a context menu event is no QKeyEvent.
    if (type == QEvent::ContextMenu)
        return true;
    const auto *key = static_cast<QKeyEvent *>(event);
    // matches() covers every platform binding (Ctrl+Insert and Shift+Insert as well as Ctrl+C and Ctrl+V).
    if (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Paste))
        return true;
    return QObject::eventFilter(watched, event);
}
