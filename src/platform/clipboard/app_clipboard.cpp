/*
 * Wraps the plain text of the system clipboard, asking ClipboardGate anew on each read and write.
 */
#include "platform/clipboard/app_clipboard.h"

#include "platform/clipboard/clipboard_gate.h"

#include <QClipboard>
#include <QGuiApplication>

bool AppClipboard::hasText()
{
    // Goes through text(), so the consent check holds here too.
    return !text().isEmpty();
}

QString AppClipboard::text()
{
    if (!ClipboardGate::allowed())
        return {};
    return QGuiApplication::clipboard()->text();
}

bool AppClipboard::setText(const QString &text)
{
    if (!ClipboardGate::allowed())
        return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}
