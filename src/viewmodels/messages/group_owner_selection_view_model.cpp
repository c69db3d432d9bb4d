#include "viewmodels/messages/group_owner_selection_view_model.h"

#include "api/chat/chat_group_repository.h"
#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "utils/clock.h"
#include "utils/text.h"

#include <QPointer>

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

void GroupOwnerSelectionViewModel::update(const std::function<void(GroupOwnerSelectionState &)> &change)
{
    GroupOwnerSelectionState next = state();
    change(next);
    setState(std::move(next));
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

QCoro::Task<void> GroupOwnerSelectionViewModel::load(bool reset)
{
    if (!reset && (state().loading || !state().hasMore))
        co_return;
    const QPointer<GroupOwnerSelectionViewModel> self(this);
    if (reset) {
        ++m_loadGeneration;
        m_seenCursors.clear();
        m_nextCursor.reset();
        update([](GroupOwnerSelectionState &state) {
            state.members.clear();
            state.hasMore = true;
        });
    }
    const quint64 generation = m_loadGeneration;
    update([](GroupOwnerSelectionState &state) {
        state.loading = true;
        state.failed = false;
    });
    const QString keyword = Text::trim(m_searchText);
    ChatGroupMemberQuery query;
    query.cursor = m_nextCursor;
    if (!keyword.isEmpty())
        query.keyword = keyword;
    std::optional<CursorPage<ChatGroupMember>> page;
    try {
        auto fetching = m_container.read(chatGroupRepositoryProvider)
                            ->fetchMembers(m_chatGroupId, QStringLiteral("active"), query);
        page = co_await std::move(fetching);
    } catch (...) {
    }
    if (!self || generation != m_loadGeneration)
        co_return;
    if (page && maySelect()) {
        const QString cursor = page->nextCursor ? Text::trim(*page->nextCursor) : QString();
        const bool more = page->hasMore && !cursor.isEmpty() && !m_seenCursors.contains(cursor);
        if (!cursor.isEmpty())
            m_seenCursors.insert(cursor);
        m_nextCursor = cursor.isEmpty() ? std::nullopt : std::optional<QString>(cursor);
        update([&](GroupOwnerSelectionState &state) {
            for (const ChatGroupMember &member : page->items) {
                const bool listed = std::any_of(state.members.begin(), state.members.end(),
                    [&](const ChatGroupMember &item) { return item.userId == member.userId; });
                if (member.role != u"owner" && !listed)
                    state.members.append(member);
            }
            state.hasMore = more;
        });
    } else if (!page) {
        update([](GroupOwnerSelectionState &state) { state.failed = true; });
    }
    update([](GroupOwnerSelectionState &state) { state.loading = false; });
}
