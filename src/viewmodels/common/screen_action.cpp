/*
 * Records the identity and scope test when an action starts, so later checks can compare the
 * present with that start.
 */
#include "viewmodels/common/screen_action.h"

#include <QObject>

ScreenAction::ScreenAction(const QObject *owner, IdentityReader identity, const ScopeCapture &scope)
    : m_owner(owner)
    , m_readIdentity(std::move(identity))
{
    if (m_readIdentity)
        m_identity = m_readIdentity();
    if (scope)
        m_inScope = scope();
}

bool ScreenAction::current() const
{
    // Comes first, so neither callback runs once the owner is gone.
    if (!m_owner)
        return false;
    if (m_identity && m_readIdentity() != *m_identity)
        return false;
    return !m_inScope || m_inScope();
}

void ScreenAction::ensureCurrent() const
{
    if (!current())
        throw ScreenActionAbandoned();
}
