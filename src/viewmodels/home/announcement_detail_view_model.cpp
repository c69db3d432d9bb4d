#include "viewmodels/home/announcement_detail_view_model.h"

#include "api/notification/notification_repository.h"
#include "async/fire_and_forget.h"

#include <QPointer>
#include <QTimer>

AnnouncementDetailViewModel::AnnouncementDetailViewModel(
    qint64 announcementId, Dependencies dependencies, QObject *parent)
    : StateHolder<AnnouncementDetailState>(AnnouncementDetailState{}, parent)
    , m_announcementId(announcementId)
    , m_deps(std::move(dependencies))
{
}

AnnouncementDetailViewModel::~AnnouncementDetailViewModel() = default;

QCoro::Task<void> AnnouncementDetailViewModel::load()
{
    const QPointer<AnnouncementDetailViewModel> self(this);
    const quint64 ticket = ++m_loadTicket;
    AnnouncementDetailState loading = state();
    loading.reloading = loading.status != AnnouncementDetailState::Status::Loading;
    if (loading.status == AnnouncementDetailState::Status::Failed)
        loading.status = AnnouncementDetailState::Status::Loading;
    setState(loading);
    std::optional<AnnouncementDetail> detail;
    try {
        auto fetching = m_deps.repository()->fetchAnnouncement(m_announcementId);
        detail = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || ticket != m_loadTicket)
        co_return;
    AnnouncementDetailState next;
    next.status = detail ? AnnouncementDetailState::Status::Loaded : AnnouncementDetailState::Status::Failed;
    next.detail = detail;
    setState(next);
    if (detail && detail->isAvailable)
        markReadOnce(detail->isRead);
}

void AnnouncementDetailViewModel::markReadOnce(bool isRead)
{
    if (m_readMarkHandled)
        return;
    m_readMarkHandled = true;
    if (isRead)
        return;
    const MessageCenterSessionKey key = m_deps.sessionKey();
    const QPointer<AnnouncementDetailViewModel> self(this);
    QTimer::singleShot(0, this, [self, key] {
        if (self)
            fireAndForget(self->sendReadMark(key));
    });
}

QCoro::Task<void> AnnouncementDetailViewModel::sendReadMark(MessageCenterSessionKey key)
{
    const QPointer<AnnouncementDetailViewModel> self(this);
    try {
        auto marking = m_deps.repository()->markAnnouncementRead(m_announcementId);
        co_await std::move(marking);
    } catch (...) {
        // Silent by design: the announcement stays unread and the badge keeps its count.
        co_return;
    }
    if (!self || m_deps.sessionKey() != key)
        co_return;
    if (m_deps.decrementAnnouncementUnreadCount)
        m_deps.decrementAnnouncementUnreadCount();
    if (m_deps.refreshSummary)
        m_deps.refreshSummary();
}
