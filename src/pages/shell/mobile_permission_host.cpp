#include "pages/shell/mobile_permission_host.h"

#include "services/permissions/mobile_permission_requester.h"
#include "services/permissions/route_permission_lease.h"

#include <QVBoxLayout>

MobilePermissionHost::MobilePermissionHost(QWidget *child, const QObject *navigator,
    MobilePermissionHostSession session, MobilePermissionRequester &requester, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
    , m_requester(requester)
    , m_navigator(navigator)
    , m_session(std::move(session))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);
    m_requester.setPresenter(this);
}

MobilePermissionHost::~MobilePermissionHost()
{
    m_requester.clearPresenter(this);
    closeLease();
}

void MobilePermissionHost::update(const QObject *navigator, MobilePermissionHostSession session)
{
    const bool unchanged = session.sameIdentity(m_session) && session.active && navigator == m_navigator;
    m_navigator = navigator;
    m_session = std::move(session);
    if (!unchanged)
        closeLease();
    // Keeps the shared requester pointing at the live host across rebuilds of the root view.
    m_requester.setPresenter(this);
}

void MobilePermissionHost::openLease(std::function<void()> close)
{
    closeLease();
    m_lease = std::make_unique<RoutePermissionLease>(std::move(close));
}

bool MobilePermissionHost::hasOpenLease() const
{
    return m_lease && !m_lease->isClosed();
}

void MobilePermissionHost::closeLease()
{
    if (auto lease = std::move(m_lease))
        lease->close();
}
