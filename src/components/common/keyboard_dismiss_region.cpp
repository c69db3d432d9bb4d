/*
 * Watches mouse presses across the application and clears the focus of a text field inside this
 * region when the press lands on something else in it. The filter is installed at construction and
 * removed on destruction, and it never consumes an event.
 */
#include "components/common/keyboard_dismiss_region.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>

KeyboardDismissRegion::KeyboardDismissRegion(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    setChild(child);
    // Presses land on the deepest widget, never on this wrapper, so they are watched on their way there.
    qApp->installEventFilter(this);
}

KeyboardDismissRegion::~KeyboardDismissRegion()
{
    qApp->removeEventFilter(this);
}

void KeyboardDismissRegion::setChild(QWidget *child)
{
    if (child == m_child)
        return;
    // m_child turns null if the child was deleted elsewhere, so only a live one is removed.
    if (QWidget *old = m_child) {
        m_layout->removeWidget(old);
        old->deleteLater();
    }
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

bool KeyboardDismissRegion::isTextInput(const QWidget *widget)
{
    // Climbs the parents because a click in a text edit lands on its viewport, a child of the
    // field.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QTextEdit *>(w)
            || qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w))
            return true;
        if (auto *combo = qobject_cast<const QComboBox *>(w); combo && combo->isEditable())
            return true;
        // Stops at the window, so a popup is not taken for the field that owns it.
        if (w->isWindow())
            break;
    }
    return false;
}

bool KeyboardDismissRegion::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    // The filter sees every widget's events, so presses outside this region are ignored.
    if (target != this && !isAncestorOf(target))
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (focused && isAncestorOf(focused) && isTextInput(focused) && !isTextInput(target))
        focused->clearFocus();
    return false;
}
