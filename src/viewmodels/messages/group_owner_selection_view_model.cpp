/*
 * Feeds the new-owner picker: it loads a group's members page by page for a keyword and copies the
 * rows and paging flags into the screen state. start() and the search timer both enter load(true),
 * which swaps in a new PagedStore built for the current text, while load(false) continues or
 * retries the store in place. The store's changed signal leads to mirror(), which rebuilds the
 * state from the store. Views can follow that state or take the store itself, whose replacement
 * candidatesChanged announces.
 */
#include "viewmodels/messages/group_owner_selection_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "stores/paging/paged_store_binding.h"
#include "viewmodels/messages/chat_group_all_members_paging.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QPointer>

namespace {

constexpr int kOwnerCandidatePageSize = 20;

} // namespace

GroupOwnerSelectionViewModel::GroupOwnerSelectionViewModel(
    ProviderContainer &container, qint64 chatGroupId, Clock &clock, QObject *parent)
    : ScreenStateHolder(
        GroupOwnerSelectionState {}, [&container] { return container.read(sessionIdentityProvider); },
        std::chrono::milliseconds(0), {}, parent)
    , m_container(container)
    , m_chatGroupId(chatGroupId)
    , m_clock(clock)
    , m_identity(container.read(sessionIdentityProvider))
{
    m_searchTimer = m_clock.createTimer();
    connect(m_searchTimer.get(), &ClockTimer::timeout, this, [this] { fireAndForget(load(true)); });
}

GroupOwnerSelectionViewModel::~GroupOwnerSelectionViewModel()
{
    m_searchTimer->stop();
}

bool GroupOwnerSelectionViewModel::maySelect() const
{
    // m_identity was read once at construction, so a later change of session makes this false for
    // the rest of the holder's life unless the same identity returns.
    return m_container.read(sessionIdentityProvider) == m_identity;
}

void GroupOwnerSelectionViewModel::start()
{
    fireAndForget(load(true));
}

void GroupOwnerSelectionViewModel::search(const QString &text)
{
    // Stored at once and not when the timer fires, so a reset that comes during the pause already
    // uses the new text.
    m_searchText = text;
    m_searchTimer->stop();
    // Each edit restarts the pause: edits at 0 ms and 200 ms give one load at 500 ms.
    m_searchTimer->start(kSearchPause, true);
}

QCoro::Task<void> GroupOwnerSelectionViewModel::load(bool reset)
{
    if (reset || !m_candidates) {
        // A new store for the keyword: the loads of the one it replaces end with it.
        PagedStore::Options options;
        options.pageSize = kOwnerCandidatePageSize;
        options.stuckCursor = PagedStore::StuckCursor::EndsList;
        // The loader captures the container and plain copies instead of this, because a waiting
        // coroutine can keep the store alive after the holder is gone.
        ProviderContainer *providers = &m_container;
        const qint64 groupId = m_chatGroupId;
        const QString keyword = Text::trim(m_searchText);
        options.load = [providers, groupId, keyword](PageRequest request) {
            return chatGroupActiveMemberPage(providers, groupId, keyword,
                [](const ChatGroupMember &member) { return member.role == u"owner"; }, std::move(request));
        };
        m_candidates = std::make_shared<PagedStore>(std::move(options));
        bindPagedStore(*m_candidates, m_identity);
        connect(m_candidates.get(), &PagedStore::changed, this, &GroupOwnerSelectionViewModel::mirror);
        // Sent once the new store is bound and connected but before its first load, so listeners
        // can pick it up from candidateStore() in time to see that load.
        Q_EMIT candidatesChanged();
        const std::shared_ptr<PagedStore> store = m_candidates;
        auto starting = store->reloadFirstPageSettled();
        // The reload has been called but not yet awaited, so this puts the new store's state on
        // screen in place of the old rows without waiting for the page.
        mirror();
        co_await std::move(starting);
        co_return;
    }
    // The store outlives this wait even when a search replaces it.
    const std::shared_ptr<PagedStore> store = m_candidates;
    // Failures come before the next cursor: when the third page failed, load() asks for it again
    // instead of moving on. With no failure and no cursor there is nothing to do.
    if (store->firstPageFailed())
        co_await store->reloadFirstPageSettled();
    else if (store->lastPageFailed())
        co_await store->retryMoreSettled();
    else if (store->nextCursor())
        co_await store->moreSettled();
}

void GroupOwnerSelectionViewModel::mirror()
{
    if (!m_candidates)
        return;
    // Reads the current store whichever one sent the signal, so a late change in a replaced store
    // can't bring its rows back.
    const PagedStore &store = *m_candidates;
    GroupOwnerSelectionState next;
    for (qsizetype row = 0; row < store.count(); ++row)
        if (const ChatGroupMember *member = pagedItem<ChatGroupMember>(store, row))
            next.members.append(*member);
    next.loading = store.firstPageLoading() || store.loadingMore();
    next.failed = store.firstPageFailed() || store.lastPageFailed();
    // Stays true until the first page is in, so a list that is empty because it hasn't loaded
    // doesn't pass for a finished one.
    next.hasMore = !store.firstPageLoaded() || store.nextCursor().has_value();
    setState(std::move(next));
}

MemberPickerTexts GroupOwnerSelectionViewModel::texts() const
{
    MemberPickerTexts texts;
    texts.key = QStringLiteral("group_owner_selection");
    texts.pageName = QStringLiteral("group_owner_selection_page");
    texts.title = QStringLiteral("选择新群主");
    texts.searchPlaceholder = QStringLiteral("搜索群成员");
    texts.emptyLabel = QStringLiteral("没有符合条件的成员");
    texts.loadFailed = QStringLiteral("加载失败");
    texts.moreFailed = QStringLiteral("加载失败，点击重试");
    texts.loadMore = QStringLiteral("加载更多");
    texts.noMore = QStringLiteral("已展示全部成员");
    return texts;
}

QString GroupOwnerSelectionViewModel::subtitle(const ChatGroupMember &member) const
{
    return member.role == u"admin" ? QStringLiteral("管理员") : QStringLiteral("群成员");
}

QVariant GroupOwnerSelectionViewModel::chosen(const ChatGroupMember &member) const
{
    return QVariant::fromValue(member);
}

void GroupOwnerSelectionViewModel::onChanged(QObject *context, std::function<void()> changed)
{
    subscribe(context, [changed](const GroupOwnerSelectionState &) { changed(); });
}

void GroupOwnerSelectionViewModel::onCandidatesChanged(QObject *context, std::function<void()> changed)
{
    connect(this, &GroupOwnerSelectionViewModel::candidatesChanged, context, [changed] { changed(); });
}
