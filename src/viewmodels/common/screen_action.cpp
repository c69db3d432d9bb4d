#include "viewmodels/common/screen_action.h"

#include <QObject>

ScreenAction::ScreenAction(const QObject *owner, IdentityReader identity)
    : m_owner(owner)
    , m_readIdentity(std::move(identity))
{
    if (m_readIdentity)
        m_identity = m_readIdentity();
}

bool ScreenAction::current() const
{
    if (!m_owner)
        return false;
    return !m_identity || m_readIdentity() == *m_identity;
}

void ScreenAction::ensureCurrent() const
{
    if (!current())
        throw ScreenActionAbandoned();
}
