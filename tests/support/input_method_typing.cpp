/*
 * Drives a widget with events sent synchronously, so its handlers have run by the time either
 * function returns.
 */
#include "support/input_method_typing.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QWidget>

namespace testsupport {

void typeWithInputMethod(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(widget, &release);
    }
}

void commitWithInputMethod(QWidget *field, const QString &text)
{
    field->setFocus();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // setFocus() on a field with a focus proxy focuses the proxy, so the commit goes to that same
    // widget.
    QCoreApplication::sendEvent(field->focusProxy() ? field->focusProxy() : field, &commit);
}

} // namespace testsupport
