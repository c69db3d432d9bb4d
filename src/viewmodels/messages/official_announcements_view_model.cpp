#include "viewmodels/messages/official_announcements_view_model.h"

#include "api/notification/notification_repository.h"

#include <QPointer>
#include <QSet>

OfficialAnnouncementsViewModel::OfficialAnnouncementsViewModel(Dependencies dependencies, QObject *parent)
    : StateHolder<OfficialAnnouncementsState>(OfficialAnnouncementsState{}, parent)
    , m_deps(std::move(dependencies))
{
}

OfficialAnnouncementsViewModel::~OfficialAnnouncementsViewModel() = default;

QCoro::Task<void> OfficialAnnouncementsViewModel::reloadFirstPage()
{
    const QPointer<OfficialAnnouncementsViewModel> self(this);
    const quint64 ticket = ++m_firstPageTicket;
    if (state().firstPage == OfficialAnnouncementsState::FirstPage::Failed) {
        OfficialAnnouncementsState loading = state();
        loading.firstPage = OfficialAnnouncementsState::FirstPage::Loading;
        setState(loading);
    }
    std::optional<CursorPage<AnnouncementSummary>> page;
    try {
        auto fetching = m_deps.repository()->fetchAnnouncements(std::nullopt);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || ticket != m_firstPageTicket)
        co_return;
    OfficialAnnouncementsState next;
    if (!page) {
        next.firstPage = OfficialAnnouncementsState::FirstPage::Failed;
    } else {
        next.firstPage = OfficialAnnouncementsState::FirstPage::Loaded;
        next.items = page->items;
        next.nextCursor = page->nextCursor;
        next.hasMore = page->hasMore;
    }
    setState(next);
}

QCoro::Task<void> OfficialAnnouncementsViewModel::loadMore()
{
    if (state().loadingMore || !state().hasMore || !state().nextCursor)
        co_return;
    const QPointer<OfficialAnnouncementsViewModel> self(this);
    const MessageCenterSessionKey key = m_deps.sessionKey();
    const QString cursor = *state().nextCursor;
    OfficialAnnouncementsState loading = state();
    loading.loadingMore = true;
    setState(loading);
    std::optional<CursorPage<AnnouncementSummary>> page;
    try {
        auto fetching = m_deps.repository()->fetchAnnouncements(cursor);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (m_deps.sessionKey() != key) {
        // Dropped for the earlier session; the button must not stay disabled for the new one.
        OfficialAnnouncementsState idle = state();
        idle.loadingMore = false;
        setState(idle);
        co_return;
    }
    if (!page && m_deps.errorToast)
        m_deps.errorToast(QStringLiteral("加载失败，请稍后重试"));
    OfficialAnnouncementsState next = state();
    next.loadingMore = false;
    if (page) {
        QSet<qint64> present;
        for (const AnnouncementSummary &item : next.items)
            present.insert(item.id);
        for (const AnnouncementSummary &item : page->items) {
            if (present.contains(item.id))
                continue;
            present.insert(item.id);
            next.items.append(item);
        }
        next.nextCursor = page->nextCursor;
        next.hasMore = page->hasMore;
    }
    setState(next);
}
