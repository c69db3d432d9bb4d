/*
 * Loads one announcement into a loading, failed or loaded state and, after a successful load, may
 * send its read mark. load() numbers each call so that only the latest one publishes its result,
 * then hands over to markReadOnce(), which decides once per view model whether sendReadMark() is
 * queued. The repository, session key and summary updates are reached through the callbacks in
 * Dependencies.
 */
#include "viewmodels/home/announcement_detail_view_model.h"

#include "api/notification/notification_repository.h"
#include "api/notification/notification_repository_providers.h"
#include "async/fire_and_forget.h"
#include "providers/provider_container.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QPointer>
#include <QTimer>

AnnouncementDetailViewModel::Dependencies AnnouncementDetailViewModel::Dependencies::fromContainer(
    ProviderContainer &container)
{
    // The callbacks keep this pointer and read the container each time they run, so the container
    // must outlive them.
    ProviderContainer *providers = &container;
    Dependencies deps;
    deps.repository = [providers] { return providers->read(notificationRepositoryProvider); };
    deps.sessionKey = [providers] { return providers->read(messageCenterSessionKeyProvider); };
    deps.decrementAnnouncementUnreadCount = [providers] {
        providers->read(messageCenterSummaryProvider.notifier())->decrementAnnouncementUnreadCount();
    };
    deps.refreshSummary = [providers] { refreshMessageCenterSummary(*providers); };
    return deps;
}

AnnouncementDetailViewModel::AnnouncementDetailViewModel(
    qint64 announcementId, Dependencies dependencies, QObject *parent)
    : ScreenStateHolder(AnnouncementDetailState{}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_announcementId(announcementId)
    , m_deps(std::move(dependencies))
{
    // The read mark belongs to the message-center session it was sent in.
    setActionScope(ScreenAction::scopeOf<MessageCenterSessionKey>(m_deps.sessionKey));
}

AnnouncementDetailViewModel::~AnnouncementDetailViewModel() = default;

QCoro::Task<void> AnnouncementDetailViewModel::load()
{
    const QPointer<AnnouncementDetailViewModel> self(this);
    // If a second load() starts while the first is waiting, they hold tickets 1 and 2; the first
    // then finds 2 in m_loadTicket and drops its answer.
    const quint64 ticket = ++m_loadTicket;
    AnnouncementDetailState loading = state();
    // Worked out before the status changes below, so a load after a failure still counts as a
    // reload although its status returns to Loading.
    loading.reloading = loading.status != AnnouncementDetailState::Status::Loading;
    if (loading.status == AnnouncementDetailState::Status::Failed)
        loading.status = AnnouncementDetailState::Status::Loading;
    setState(loading);
    std::optional<AnnouncementDetail> detail;
    // Any exception, including one from obtaining the repository, leaves detail empty, which
    // becomes the Failed status below.
    try {
        auto fetching = m_deps.repository()->fetchAnnouncement(m_announcementId);
        detail = co_await std::move(fetching);
    } catch (...) {
    }
    // self is tested first, because m_loadTicket may be read only while the object still exists.
    if (!self || ticket != m_loadTicket)
        co_return;
    // Starts from a fresh state, which ends the reloading flag; a failed reload also drops the
    // detail shown before.
    AnnouncementDetailState next;
    next.status = detail ? AnnouncementDetailState::Status::Loaded : AnnouncementDetailState::Status::Failed;
    next.detail = detail;
    setState(next);
    // An unavailable announcement does not use up the one attempt, so a later reload that finds it
    // available can still mark it.
    if (detail && detail->isAvailable)
        markReadOnce(detail->isRead);
}

void AnnouncementDetailViewModel::markReadOnce(bool isRead)
{
    if (m_readMarkHandled)
        return;
    // Set before anything is sent and also when the announcement is already read, so later reloads
    // never queue a mark, even after a failed one.
    m_readMarkHandled = true;
    if (isRead)
        return;
    const QPointer<AnnouncementDetailViewModel> self(this);
    // Queued for the event loop, so load() finishes without waiting for the mark. With this object
    // as context, the call is dropped if the view model is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self)
            fireAndForget(self->sendReadMark());
    });
}

QCoro::Task<void> AnnouncementDetailViewModel::sendReadMark()
{
    // Silent by design on failure: the announcement stays unread and the badge keeps its count.
    auto marking = runSideAction(
        [this](ScreenAction &action) -> QCoro::Task<void> {
            // The badge and summary steps come after this wait, so a failed request skips both.
            co_await action.wait(m_deps.repository()->markAnnouncementRead(m_announcementId));
            // Either callback may be left unset, and calling an empty std::function would throw.
            if (m_deps.decrementAnnouncementUnreadCount)
                m_deps.decrementAnnouncementUnreadCount();
            if (m_deps.refreshSummary)
                m_deps.refreshSummary();
        },
        [](const ScreenActionFailure &) {});
    (void)co_await std::move(marking);
}
