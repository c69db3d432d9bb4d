/*
 * Lets the user pick one friend as a booking's contact and hands that friend back only after a
 * confirmation and a server check. Provider changes and user input both end in recompute(), which
 * rebuilds the whole view from the members and the providers' current values. confirm() runs
 * across two waits, the question and the search, and after each it makes sure that the holder
 * still lives and the session is the same. The choice is kept as an id and looked up again in the
 * loaded list whenever it matters, so a friend who drops out of the list stops counting.
 */
#include "viewmodels/companion/companion_delegate_picker_state.h"

#include "api/im/friend_candidate.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/messages/user_display_names.h"
#include "utils/text.h"

#include <QPointer>

namespace {

// The same user under another generation counts as a different identity.
bool sameIdentity(const SessionIdentity &a, const SessionIdentity &b)
{
    return a.generation == b.generation && a.userId == b.userId;
}

} // namespace

CompanionDelegatePickerState::CompanionDelegatePickerState(
    ProviderContainer &container, CompanionBooking booking, QObject *parent)
    : StateHolder(CompanionDelegatePickerView {}, parent)
    , m_container(container)
    , m_booking(std::move(booking))
{
    m_friends = m_container.listen(
        visibleFriendsProvider, [this](const AsyncValue<CursorPage<FriendSummary>> &) { recompute(); });
    m_names = m_container.listen(userDisplayNamesProvider, [this](const UserDisplayNames &) { recompute(); });
    recompute();
}

CompanionDelegatePickerState::~CompanionDelegatePickerState() = default;

QString CompanionDelegatePickerState::nameOf(const FriendSummary &friendSummary) const
{
    UserDisplayNameArgs person;
    person.userId = friendSummary.userId;
    return m_container.read(userDisplayNamesProvider).resolve(friendSummary.nickname, person);
}

bool CompanionDelegatePickerState::eligible(const FriendSummary &friendSummary) const
{
    // Without a public number the friend could not be looked up in confirm(), which searches by
    // it.
    if (friendSummary.userId <= 0 || friendSummary.platformId().isEmpty())
        return false;
    // The session and the booking hold user ids as text, so the number is compared in decimal
    // form. An id that is not known on either side excludes nobody.
    const QString id = QString::number(friendSummary.userId);
    const std::optional<QString> me = m_container.read(sessionIdentityProvider).userId;
    return (!me || *me != id) && (!m_booking.providerUserId || *m_booking.providerUserId != id);
}

// Finds the friend in a settled list only: during a reload or after a failure there is none, even
// if an older value is held, and the next step stays disabled.
std::optional<FriendSummary> CompanionDelegatePickerState::loadedEligible(qint64 id) const
{
    const AsyncValue<CursorPage<FriendSummary>> friends = m_container.read(visibleFriendsProvider);
    if (friends.isLoading() || friends.hasError() || !friends.hasValue())
        return std::nullopt;
    for (const FriendSummary &friendSummary : friends.value().items) {
        if (friendSummary.userId == id && eligible(friendSummary))
            return friendSummary;
    }
    return std::nullopt;
}

void CompanionDelegatePickerState::recompute()
{
    CompanionDelegatePickerView view;
    view.friends = m_container.read(visibleFriendsProvider);
    view.query = m_query;
    view.selected = m_selected;
    view.error = m_error;
    view.verifying = m_verifying;
    view.confirming = m_confirming;
    if (view.friends.hasValue() && !view.friends.isLoading() && !view.friends.hasError()) {
        const QString needle = m_query.toLower();
        for (const FriendSummary &friendSummary : view.friends.value().items) {
            if (!eligible(friendSummary))
                continue;
            // Both sides are lowercased, so the query "AB" finds "xAb1". An empty needle lets
            // every eligible friend through.
            if (needle.isEmpty() || nameOf(friendSummary).toLower().contains(needle)
                || friendSummary.nickname.toLower().contains(needle) || friendSummary.platformId().toLower().contains(needle))
                view.shown.append(friendSummary);
        }
    }
    // Tested against the whole list, not the filtered one: a selected friend hidden by the query
    // can still be taken on.
    view.nextEnabled = !m_verifying && m_selected && loadedEligible(*m_selected).has_value();
    setState(view);
}

void CompanionDelegatePickerState::setQuery(const QString &text)
{
    m_query = Text::trim(text);
    recompute();
}

void CompanionDelegatePickerState::select(qint64 friendId)
{
    // The choice stays fixed while the server check runs, so the view keeps showing the friend
    // being checked.
    if (m_verifying)
        return;
    m_selected = friendId;
    m_error.reset();
    recompute();
}

void CompanionDelegatePickerState::retry()
{
    m_container.invalidate(friendsProvider);
}

QCoro::Task<std::optional<FriendSummary>> CompanionDelegatePickerState::confirm(Confirmation ask)
{
    if (m_confirming || m_verifying || !m_selected)
        co_return std::nullopt;
    // A copy, since the list may be replaced during the waits; the question and the search both
    // work on this friend even if the selection changes meanwhile.
    const std::optional<FriendSummary> chosen = loadedEligible(*m_selected);
    if (!chosen)
        co_return std::nullopt;
    QPointer<CompanionDelegatePickerState> self(this);
    m_confirming = true;
    recompute();
    // Resets both flags on every way out from here on. Its recompute also publishes an error text
    // set just before a co_return, which is why those branches do not recompute themselves.
    struct Clear {
        QPointer<CompanionDelegatePickerState> self;
        ~Clear()
        {
            if (!self)
                return;
            self->m_confirming = false;
            self->m_verifying = false;
            // Also run while an exception unwinds the coroutine, so nothing may leave it: a recompute that fails
            // keeps the state shown before until the next one.
            try {
                self->recompute();
            } catch (...) {
            }
        }
    } const clear { self };

    // Taken before the question is asked, to notice a sign-out or a change of user during either
    // wait.
    const SessionIdentity before = m_container.read(sessionIdentityProvider);
    auto asking = ask(*chosen);
    const bool confirmed = co_await std::move(asking);
    // The holder is checked first: past this line the members are used again.
    if (!self || !confirmed)
        co_return std::nullopt;
    if (!sameIdentity(before, m_container.read(sessionIdentityProvider))) {
        m_error = CompanionDelegatePickerView::kChanged;
        co_return std::nullopt;
    }
    m_verifying = true;
    m_error.reset();
    recompute();
    const std::shared_ptr<FriendRepository> friends = m_container.read(friendRepositoryProvider);
    CursorPage<FriendCandidate> candidates;
    try {
        auto searching = friends->searchFriendCandidates(chosen->platformId());
        candidates = co_await std::move(searching);
    } catch (...) {
        // A failed search says nothing about the friendship, so its text asks to try later rather
        // than to choose another contact.
        if (self)
            self->m_error = CompanionDelegatePickerView::kUnverified;
        co_return std::nullopt;
    }
    if (!self)
        co_return std::nullopt;
    bool confirmedFriend = false;
    // The search may return other people, so the id and the public number must both match, and the
    // candidate must be a friend who is not blocked.
    for (const FriendCandidate &candidate : candidates.items) {
        if (candidate.id == chosen->userId && candidate.platformId() == chosen->platformId() && candidate.isFriend
            && !candidate.isBlocked)
            confirmedFriend = true;
    }
    // The server's answer alone is not enough: the friend must also still be in the local list and
    // the session unchanged. What is returned is the list's present entry, not the copy taken
    // before the waits.
    if (confirmedFriend && loadedEligible(chosen->userId) && sameIdentity(before, m_container.read(sessionIdentityProvider)))
        co_return loadedEligible(chosen->userId);
    m_error = CompanionDelegatePickerView::kChanged;
    co_return std::nullopt;
}
