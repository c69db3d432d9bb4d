#include "stores/navigation/primary_tab_swipe_controller.h"

PrimaryTabSwipeController::Registration PrimaryTabSwipeController::registerConsumer(int tab, Consumer consumer)
{
    const Registration registration = ++m_lastRegistration;
    m_consumers.insert(tab, Entry { registration, std::move(consumer) });
    return registration;
}

void PrimaryTabSwipeController::unregisterConsumer(int tab, Registration registration)
{
    const auto found = m_consumers.constFind(tab);
    if (found != m_consumers.constEnd() && found->registration == registration)
        m_consumers.remove(tab);
}

bool PrimaryTabSwipeController::innerTabConsumes(int tab, PrimaryTabSwipeDirection direction) const
{
    const auto found = m_consumers.constFind(tab);
    if (found == m_consumers.constEnd() || !found->consumer)
        return false;
    // A copy: the consumer may unregister itself while it answers.
    const Consumer consumer = found->consumer;
    return consumer(direction);
}

void PrimaryTabSwipeController::requestPrimaryTabSwipe(int tab, PrimaryTabSwipeDirection direction) const
{
    // A copy: the shell may replace its handler while it handles the request.
    if (const RequestHandler handler = m_request)
        handler(tab, direction);
}
