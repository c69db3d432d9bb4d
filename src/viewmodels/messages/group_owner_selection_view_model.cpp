#include "viewmodels/messages/group_owner_selection_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/paging/paged_items.h"
#include "utils/clock.h"
#include "utils/text.h"
#include "viewmodels/common/paged_screen_progress.h"
#include "viewmodels/common/screen_action.h"

#include <QPointer>

// A page of candidates: every member but the owner, the next cursor trimmed. A page that arrives after the session
// changed or after a later search started is dropped.
QCoro::Task<CursorPage<ChatGroupMember>> GroupOwnerSelectionViewModel::candidatesPage(
    QPointer<GroupOwnerSelectionViewModel> self, QString keyword, std::optional<QString> cursor, quint64 generation)
{
    if (!self)
        throw ScreenActionAbandoned();
    ChatGroupMemberQuery query;
    query.cursor = std::move(cursor);
    if (!keyword.isEmpty())
        query.keyword = keyword;
    auto fetching = self->m_container.read(chatGroupRepositoryProvider)
                        ->fetchMembers(self->m_chatGroupId, QStringLiteral("active"), query);
    CursorPage<ChatGroupMember> page = co_await std::move(fetching);
    if (!self || !self->maySelect() || generation != self->m_loadGeneration)
        throw ScreenActionAbandoned();
    page.items.removeIf([](const ChatGroupMember &member) { return member.role == u"owner"; });
    const QString next = page.nextCursor ? Text::trim(*page.nextCursor) : QString();
    page.nextCursor = next.isEmpty() ? std::nullopt : std::optional<QString>(next);
    page.hasMore = page.hasMore && page.nextCursor.has_value();
    co_return page;
}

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
    return m_container.read(sessionIdentityProvider) == m_identity;
}

void GroupOwnerSelectionViewModel::start()
{
    fireAndForget(load(true));
}

void GroupOwnerSelectionViewModel::search(const QString &text)
{
    m_searchText = text;
    m_searchTimer->stop();
    ++m_loadGeneration;
    m_searchTimer->start(kSearchPause, true);
}

void GroupOwnerSelectionViewModel::replaceStore()
{
    ++m_loadGeneration;
    const QPointer<GroupOwnerSelectionViewModel> self(this);
    const QString keyword = Text::trim(m_searchText);
    PagedStore::Options options;
    options.load = pagedLoader<ChatGroupMember>(
        [self, keyword, generation = m_loadGeneration](
            const PageRequest &request) { return candidatesPage(self, keyword, request.cursor, generation); },
        [](const ChatGroupMember &member) { return QString::number(member.userId); });
    m_store = std::make_unique<PagedStore>(std::move(options));
    m_started = false;
    connect(m_store.get(), &StateHolderBase::stateChanged, this, &GroupOwnerSelectionViewModel::sync);
}

void GroupOwnerSelectionViewModel::sync()
{
    GroupOwnerSelectionState next;
    if (m_store) {
        const PagedScreenProgress progress = pagedScreenProgress(*m_store, m_started);
        next.members = pagedItems<ChatGroupMember>(*m_store);
        next.loading = progress.firstPageLoading || progress.loadingMore;
        next.failed = progress.failure != nullptr;
        next.hasMore = progress.hasMore;
    }
    setState(std::move(next));
}

QCoro::Task<void> GroupOwnerSelectionViewModel::load(bool reset)
{
    if (!reset && (state().loading || !state().hasMore))
        co_return;
    if (reset || !m_store)
        replaceStore();
    const QPointer<GroupOwnerSelectionViewModel> self(this);
    auto settling = pagedScreenNextPage(*m_store, m_started);
    sync();
    co_await std::move(settling);
    if (self)
        self->sync();
}
