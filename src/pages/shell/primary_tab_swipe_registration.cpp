/*
 * Holds one swipe consumer and at most one live registration: attach() detaches before it
 * registers with another controller.
 */
#include "pages/shell/primary_tab_swipe_registration.h"

#include "pages/shell/main_shell.h"
#include "pages/shell/primary_tab_swipe_scope.h"

PrimaryTabSwipeRegistration::PrimaryTabSwipeRegistration(int tab, PrimaryTabSwipeController::Consumer consumer)
    : m_tab(tab)
    , m_consumer(std::move(consumer))
{
}

PrimaryTabSwipeRegistration::~PrimaryTabSwipeRegistration()
{
    detach();
}

void PrimaryTabSwipeRegistration::attach(const QWidget *screen)
{
    PrimaryTabSwipeController *controller = PrimaryTabSwipeScope::maybeOf(screen);
    // Showing the screen again in the same shell stops here, so the consumer is not registered
    // twice.
    if (controller == m_controller)
        return;
    detach();
    m_controller = controller;
    if (!controller)
        return;
    // The shell is remembered because detach() unregisters only while this pointer still leads to
    // a living MainShell.
    for (QWidget *at = screen->parentWidget(); at; at = at->parentWidget()) {
        if (qobject_cast<MainShell *>(at)) {
            m_shell = at;
            break;
        }
    }
    m_registration = controller->registerConsumer(m_tab, m_consumer);
}

void PrimaryTabSwipeRegistration::detach()
{
    if (m_controller && m_shell && qobject_cast<MainShell *>(m_shell.data()))
        m_controller->unregisterConsumer(m_tab, m_registration);
    m_shell.clear();
    m_controller = nullptr;
    m_registration = 0;
}
