#include "viewmodels/messages/friends_tab_state.h"

#include "constants/routes/app_routes.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/text.h"

#include <QPointer>

#include <utility>

FriendsTabState::FriendsTabState(ProviderContainer &container, QObject *parent)
    : QObject(parent)
    , m_container(container)
{
    m_container.listen(this, visibleFriendsProvider, [this](const auto &...) { reload(); });
    m_container.listen(this, friendConversationRemarksProvider, [this](const auto &...) { reload(); });
    reload();
}

FriendsTabState::~FriendsTabState() = default;

void FriendsTabState::reload()
{
    const AsyncValue<CursorPage<FriendSummary>> friends = m_container.read(visibleFriendsProvider);
    m_failed = friends.hasError();
    m_friends.reset();
    if (friends.hasValue())
        m_friends = friends.value().items;
    m_remarks = m_container.read(friendConversationRemarksProvider);
    const QList<FriendSummary> shown
        = m_friends ? FriendsTabSections::filter(*m_friends, m_remarks, m_searchText) : QList<FriendSummary>();
    m_letters = m_friends ? FriendsTabSections::letters(shown) : QStringList();
    m_sections = body() == Body::sections ? FriendsTabSections::sections(shown, m_remarks) : QList<FriendsTabSection>();
    Q_EMIT changed();
}

void FriendsTabState::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    reload();
}

FriendsTabState::Body FriendsTabState::body() const
{
    if (m_failed)
        return Body::failed;
    if (!m_friends)
        return Body::loading;
    if (m_friends->isEmpty())
        return Body::noFriends;
    if (m_letters.isEmpty())
        return Body::noMatches;
    return Body::sections;
}

QStringList FriendsTabState::availableLetters() const
{
    return m_letters;
}

bool FriendsTabState::showsRail() const
{
    return Text::trim(m_searchText).isEmpty() && !m_letters.isEmpty() && body() == Body::sections;
}

void FriendsTabState::setShortcutCounts(std::optional<qint64> friendRequests, std::optional<qint64> groupNotifications)
{
    if (friendRequests == m_friendRequests && groupNotifications == m_groupNotifications)
        return;
    m_friendRequests = friendRequests;
    m_groupNotifications = groupNotifications;
    Q_EMIT changed();
}

QString FriendsTabState::railLetter() const
{
    if (m_letters.contains(m_activeLetter))
        return m_activeLetter;
    return m_letters.value(0);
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
    if (m_jumping || !m_searchText.isEmpty() || visibleHeaders.isEmpty())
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
    m_container.invalidate(friendsProvider);
}

QCoro::Task<void> FriendsTabState::refresh()
{
    const QPointer<FriendsTabState> self(this);
    // Started together, awaited in turn: each runs on its own and none waits for another to begin.
    m_container.invalidate(friendsProvider);
    auto friendsReload = m_container.future(friendsProvider);
    const std::shared_ptr<FriendConversationRemarks> remarks = m_container.read(friendConversationRemarksProvider.notifier());
    auto remarksRefresh = remarks->refresh();
    std::optional<QCoro::Task<void>> summaryRefresh;
    if (m_summaryRefresh)
        summaryRefresh.emplace(m_summaryRefresh());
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
