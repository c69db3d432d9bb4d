#include "viewmodels/messages/friends_tab_state.h"

#include "constants/routes/app_routes.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/text.h"

#include <QPointer>

#include <utility>

namespace {

FriendsTabState::Body friendsTabBody(const FriendsTabFields &fields)
{
    if (fields.failed)
        return FriendsTabState::Body::failed;
    if (!fields.friends)
        return FriendsTabState::Body::loading;
    if (fields.friends->isEmpty())
        return FriendsTabState::Body::noFriends;
    if (fields.letters.isEmpty())
        return FriendsTabState::Body::noMatches;
    return FriendsTabState::Body::sections;
}

} // namespace

FriendsTabState::FriendsTabState(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder(FriendsTabFields {}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    setParent(parent);
    m_container.listen(this, visibleFriendsProvider, [this](const auto &...) { reload(state()); });
    m_container.listen(this, friendConversationRemarksProvider, [this](const auto &...) { reload(state()); });
    reload(state());
}

FriendsTabState::~FriendsTabState() = default;

void FriendsTabState::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message);
}

void FriendsTabState::reload(FriendsTabFields next)
{
    const AsyncValue<CursorPage<FriendSummary>> friends = m_container.read(visibleFriendsProvider);
    next.failed = friends.hasError();
    next.friends.reset();
    if (friends.hasValue())
        next.friends = friends.value().items;
    next.remarks = m_container.read(friendConversationRemarksProvider);
    const QList<FriendSummary> shown = next.friends
        ? FriendsTabSections::filter(*next.friends, next.remarks, next.searchText)
        : QList<FriendSummary>();
    next.letters = next.friends ? FriendsTabSections::letters(shown) : QStringList();
    next.sections = friendsTabBody(next) == Body::sections ? FriendsTabSections::sections(shown, next.remarks)
                                                           : QList<FriendsTabSection>();
    setState(std::move(next));
}

void FriendsTabState::setSearchText(const QString &text)
{
    if (text == state().searchText)
        return;
    FriendsTabFields next = state();
    next.searchText = text;
    reload(std::move(next));
}

FriendsTabState::Body FriendsTabState::body() const
{
    return friendsTabBody(state());
}

QStringList FriendsTabState::availableLetters() const
{
    return state().letters;
}

bool FriendsTabState::showsRail() const
{
    return Text::trim(state().searchText).isEmpty() && !state().letters.isEmpty() && body() == Body::sections;
}

void FriendsTabState::setShortcutCounts(std::optional<qint64> friendRequests, std::optional<qint64> groupNotifications)
{
    if (friendRequests == state().friendRequests && groupNotifications == state().groupNotifications)
        return;
    FriendsTabFields next = state();
    next.friendRequests = friendRequests;
    next.groupNotifications = groupNotifications;
    setState(std::move(next));
}

QString FriendsTabState::railLetter() const
{
    if (state().letters.contains(m_activeLetter))
        return m_activeLetter;
    return state().letters.value(0);
}

void FriendsTabState::setActiveLetter(const QString &letter)
{
    if (letter == m_activeLetter)
        return;
    m_activeLetter = letter;
    Q_EMIT activeLetterChanged();
}

int FriendsTabState::beginJump(const QString &letter)
{
    setActiveLetter(letter);
    m_jumping = true;
    return ++m_jumpGeneration;
}

bool FriendsTabState::endJump(int generation)
{
    if (generation != m_jumpGeneration)
        return false;
    m_jumping = false;
    return true;
}

void FriendsTabState::syncActiveLetter(
    const QList<FriendsTabHeaderPosition> &visibleHeaders, bool canScroll, bool atEnd)
{
    if (m_jumping || !state().searchText.isEmpty() || visibleHeaders.isEmpty())
        return;
    if (canScroll && atEnd) {
        setActiveLetter(visibleHeaders.last().letter);
        return;
    }
    QString chosen = visibleHeaders.first().letter;
    for (const FriendsTabHeaderPosition &header : visibleHeaders) {
        if (header.top <= 1)
            chosen = header.letter;
    }
    setActiveLetter(chosen);
}

void FriendsTabState::retry()
{
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kFriendListKind);
}

QCoro::Task<void> FriendsTabState::refresh()
{
    const QPointer<FriendsTabState> self(this);
    // Started together, awaited in turn: each runs on its own and none waits for another to begin.
    StaleChange::publish(*m_container.read(entityChangeBusProvider), kFriendListKind);
    auto friendsReload = m_container.future(friendsProvider);
    const std::shared_ptr<FriendConversationRemarks> remarks = m_container.read(friendConversationRemarksProvider.notifier());
    auto remarksRefresh = remarks->refresh();
    std::optional<QCoro::Task<void>> summaryRefresh;
    const auto refreshSummary = m_summaryRefresh;
    if (refreshSummary)
        summaryRefresh.emplace(refreshSummary());
    try {
        co_await std::move(friendsReload);
    } catch (...) {
        // The friend list's own state shows the error view.
    }
    try {
        co_await std::move(remarksRefresh);
    } catch (...) {
        if (self)
            Q_EMIT toastRequested(kRemarksRefreshFailed);
    }
    if (summaryRefresh) {
        try {
            co_await std::move(*summaryRefresh);
        } catch (...) {
            // The counts keep their last value.
        }
    }
}

void FriendsTabState::openFriend(const FriendSummary &friendSummary)
{
    const QString imUserId = Text::trim(friendSummary.imUserId);
    if (imUserId.isEmpty()) {
        Q_EMIT toastRequested(kChatNotReady);
        return;
    }
    Q_EMIT navigationRequested(AppRoutes::c2cConversationPath(imUserId, friendSummary.nickname,
        friendSummary.avatarUrl.isEmpty() ? std::nullopt : std::optional<QString>(friendSummary.avatarUrl)));
}
