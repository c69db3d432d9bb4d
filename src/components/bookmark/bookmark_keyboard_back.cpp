/*
 * Filters a widget's events to give it focus and an Escape action, and forwards the application's
 * resumed signal. The target is also the parent, so the filter goes away with it.
 */
#include "components/bookmark/bookmark_keyboard_back.h"

#include "platform/lifecycle/app_foreground.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

BookmarkKeyboardBack::BookmarkKeyboardBack(QWidget *target, std::function<void()> back, std::function<void()> resume)
    : QObject(target)
    , m_target(target)
    , m_back(std::move(back))
    , m_resume(std::move(resume))
{
    target->setFocusPolicy(Qt::StrongFocus);
    target->installEventFilter(this);
    connect(&AppForeground::instance(), &AppForeground::resumed, this, [this] {
        if (m_resume)
            m_resume();
    });
}

bool BookmarkKeyboardBack::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        if (event->type() == QEvent::Show) {
            // Keys reach the screen as soon as it shows.
            m_target->setFocus(Qt::OtherFocusReason);
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
                // Accepting the ShortcutOverride makes Qt deliver Escape as a normal key press
                // instead of a shortcut. The action waits for that KeyPress, so one press does not
                // run it twice.
                if (event->type() == QEvent::KeyPress && m_back)
                    m_back();
                event->accept();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
