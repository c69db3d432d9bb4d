/*
 * Turns the displayed conversations and the friend, group and remark data around them into one
 * published snapshot. A provider change schedules a rebuild, which applies the list's own changes
 * to the kept rows when it can and resolves the whole list otherwise; changed source data forces
 * the whole way. The rebuild also keeps count of the group rows that need a profile lookup, and a
 * lookup's result returns as changed source data for the next rebuild. Row actions find their row
 * by key in the published state and pass it to the actions object, while refresh runs as a guarded
 * coroutine that may outlive the tab.
 */
#include "viewmodels/messages/chats_tab_state.h"

#include "api/chat/chat_group_repository_providers.h"
#include "async/fire_and_forget.h"
#include "async/ignoring_failure.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_connection_state.h"
#include "platform/session/session_providers.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/friends/visible_friends_provider.h"
#include "stores/groups/group_override_providers.h"
#include "stores/messages/friend_conversation_remark_store.h"
#include "utils/text.h"
#include "viewmodels/messages/chat_group_conversation_profile_lookup.h"
#include "viewmodels/messages/chats_row_actions.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_summary_providers.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QSet>
#include <QTimer>
#include <QWidget>

namespace {

// Rethrowing is the way to learn the type behind an exception_ptr. An ImClientException gives the
// prefix with its own message; a null pointer or another exception falls through to the plain
// text, so nothing is thrown to the caller.
QString chatsLoadErrorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ImClientException &failure) {
        return MessagesPageTexts::kLoadFailedPrefix + failure.message();
    } catch (...) {
    }
    return MessagesPageTexts::kLoadFailed;
}

// A friend-remark refresh whose failure is toasted while the tab is still shown.
QCoro::Task<void> chatsRemarksReported(QPointer<ChatsTabState> state, QCoro::Task<void> task)
{
    // The failure ends here, so the refresh that awaits this task goes on to its remaining steps.
    // The state pointer is tested after the wait because the tab may have been destroyed
    // meanwhile.
    bool failed = false;
    try {
        co_await std::move(task);
    } catch (...) {
        failed = true;
    }
    if (failed && state)
        state->remarkRefreshFailed();
}

} // namespace

ChatsTabState::ChatsTabState(ProviderContainer &container, QObject *parent)
    : ScreenStateHolder(ChatsTabSnapshot {}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_container(container)
{
    setParent(parent);
    // The actions object is a QObject child of the tab, so Qt deletes it and its callback may
    // capture this.
    m_actions = new ChatsRowActions(container, [this](const QString &keyValue) { return rowShown(keyValue); }, this);
    // Two kinds of listener: this one rebuilds with the sources already in the resolver, so live
    // list changes can be followed row by row. The next one also marks the sources dirty, which
    // costs a full resolve. A new provider whose data goes into readSources() needs the second
    // kind, or its changes stay invisible.
    const auto changedAny = [this](const auto &) { scheduleRebuild(); };
    const auto changedSource = [this](const auto &) { sourcesChanged(); };
    // A live update is followed from the displayed list's own changes.
    m_container.listen(this, displayedImConversationsProvider, changedAny);
    m_container.listen(this, imConnectionStateProvider, changedAny);
    m_container.listen(this, visibleFriendsProvider, changedSource);
    m_container.listen(this, chatGroupConversationProfilesProvider, changedSource);
    m_container.listen(this, chatGroupMembershipProfileRefreshesProvider, changedSource);
    m_container.listen(this, chatGroupConversationProfileOverridesProvider, changedSource);
    m_container.listen(this, chatGroupTitleOverridesProvider, changedSource);
    m_container.listen(this, chatGroupAvatarOverridesProvider, changedSource);
    m_container.listen(this, chatGroupConversationRemarksProvider, changedSource);
    m_container.listen(this, friendConversationRemarksProvider, changedSource);
    m_container.listen(this, visibleMessageCenterSummaryProvider, changedAny);
    // The first rebuild runs at once, so a complete snapshot is published before the constructor
    // returns. The sources start out dirty, so this pass reads them.
    rebuild();
}

ChatsTabState::~ChatsTabState() = default;

void ChatsTabState::setView(QWidget *view)
{
    m_view = view;
}

void ChatsTabState::setToast(Toast toast)
{
    m_actions->setToast(std::move(toast));
}

void ChatsTabState::setNavigatorLookup(NavigatorLookup lookup)
{
    m_actions->setNavigatorLookup(std::move(lookup));
}

// The resolver can still hold rows while an error or loading section is published, hence the
// section test first. The search test uses the published text, so a row the user cannot see is not
// found. The returned pointer is borrowed from the resolver's row: copy the content before
// anything can rebuild, above all before a co_await.
const ConversationRowContent *ChatsTabState::row(const QString &keyValue) const
{
    // The published rows are the resolver's, less the ones the search text hides.
    if (state().section != ChatsSection::rows)
        return nullptr;
    const std::optional<ImConversationKey> key = ImConversationKey::fromValue(keyValue);
    const ConversationRow *found = key ? m_resolver.shownRow(*key) : nullptr;
    if (!found)
        return nullptr;
    const QString query = ConversationRowRules::searchQuery(state().searchText);
    if (!query.isEmpty() && !ConversationRowRules::matchesSearch(**found, query))
        return nullptr;
    return found->get();
}

void ChatsTabState::showActionError(const QString &message)
{
    if (isShown())
        toast(message);
}

// Rebuilds at once instead of through the timer, so the rows match the new text when this returns.
// The text is compared as typed, before it is turned into a query.
void ChatsTabState::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    rebuild();
}

// The snapshot has room for one open key, so opening a second row closes the first in the same
// state change.
void ChatsTabState::openRow(const QString &keyValue)
{
    if (state().openRowKey == keyValue)
        return;
    ChatsTabSnapshot next = state();
    next.openRowKey = keyValue;
    setState(std::move(next));
}

// Does nothing when another row is the open one, so a late close for row A leaves row B open.
void ChatsTabState::closeRow(const QString &keyValue)
{
    if (state().openRowKey != keyValue)
        return;
    ChatsTabSnapshot next = state();
    next.openRowKey.reset();
    setState(std::move(next));
}

void ChatsTabState::scheduleRebuild()
{
    // Several sources often change in one go (a session change, a refresh): the rows are built once after them.
    if (m_rebuilding)
        return;
    // The flag means that a rebuild is queued, not that one is running. It is cleared before
    // rebuild() so that a change raised during the rebuild queues another. With this as the
    // timer's context, the call is dropped if the tab is destroyed first.
    m_rebuilding = true;
    QTimer::singleShot(0, this, [this] {
        m_rebuilding = false;
        rebuild();
    });
}

void ChatsTabState::sourcesChanged()
{
    // The flag stays set until a rebuild reads the sources, so a rebuild that comes earlier for
    // another reason, such as a new search text, picks them up too.
    m_sourcesDirty = true;
    scheduleRebuild();
}

// Gathers a full copy of what the resolver needs besides the conversations. Data without a value
// yet counts as empty, so rows can be resolved before friends or profiles have arrived.
ConversationRowSources ChatsTabState::readSources() const
{
    ConversationRowSources sources;
    // Held by value: maybeValue() refers into the value it is called on.
    const AsyncValue<CursorPage<FriendSummary>> visibleFriends = m_container.read(visibleFriendsProvider);
    if (const auto &friends = visibleFriends.maybeValue()) {
        for (const FriendSummary &friendSummary : friends->items) {
            // Friends are keyed by trimmed id, and a blank id is left out because it would tie
            // unrelated friends to one key.
            const QString id = Text::trim(friendSummary.imUserId);
            if (!id.isEmpty())
                sources.friendsByChatId.insert(id, friendSummary); // a later friend of the same id wins
        }
    }
    // Must come before the loop below, whose inserts replace entries of the same group id.
    sources.groupProfiles = m_container.read(chatGroupConversationProfilesProvider).valueOr({});
    // A summary refetched after a membership change wins over the profile map's.
    const QHash<QString, ChatGroupSummary> refreshed = m_container.read(chatGroupMembershipProfileRefreshesProvider);
    for (auto it = refreshed.cbegin(); it != refreshed.cend(); ++it)
        sources.groupProfiles.insert(it.key(), it.value());
    sources.profileOverrides = m_container.read(chatGroupConversationProfileOverridesProvider);
    sources.profileLookups = m_lookupResults;
    sources.titleOverrides = m_container.read(chatGroupTitleOverridesProvider);
    sources.avatarOverrides = m_container.read(chatGroupAvatarOverridesProvider);
    sources.groupRemarks = m_container.read(chatGroupConversationRemarksProvider);
    sources.friendRemarks = m_container.read(friendConversationRemarksProvider);
    return sources;
}

// No value and an empty list mean different things here: no value makes rebuild() resolve
// everything, while an empty list means that nothing changed and the kept rows stand.
std::optional<QList<ConversationListChange>> ChatsTabState::listChanges(
    const AsyncValue<ImConversationList> &displayed) const
{
    if (!m_seenList)
        return std::nullopt;
    const std::optional<ImConversationList> &list = displayed.maybeValue();
    const std::optional<QList<const ImConversationListChange *>> made = list ? list->changesFrom(*m_seenList) : std::nullopt;
    if (!made)
        return std::nullopt;
    QList<ConversationListChange> changes;
    for (const ImConversationListChange *change : *made)
        changes.append(ConversationListChange { change->upserted, change->removed });
    return changes;
}

// Without a search the shown rows are all the rows, so the update's own steps fit as they are.
// With a search, `shown` must be the rows as they stood just before this update.
std::optional<ConversationRowSteps> ChatsTabState::shownSteps(
    const ConversationRowUpdate &update, const QString &query, const ConversationRowList &shown)
{
    if (query.isEmpty())
        return update.steps;
    // The rows shown are the previous ones of the same search: the update's rows go in and out of them.
    QList<ConversationRowEdit> edits;
    for (const ConversationRowEdit &edit : update.edits) {
        // Each side of an edit is tested on its own. With the query "an", a row renamed from
        // "Anna" to "Bob" keeps its before side and becomes a removal; the reverse becomes an
        // insertion; a row that matches on neither side is dropped.
        ConversationRowEdit matching;
        if (edit.before && ConversationRowRules::matchesSearch(*edit.before->row, query))
            matching.before = edit.before;
        if (edit.after && ConversationRowRules::matchesSearch(*edit.after->row, query))
            matching.after = edit.after;
        if (matching.before || matching.after)
            edits.append(std::move(matching));
    }
    return shown.edited(edits);
}

// Applies the changes in order, since each builds on the rows left by the one before. On false,
// `next` has not been touched, but the resolver may already have taken some of the changes; the
// full resolve in rebuild() then takes over.
bool ChatsTabState::followChanges(
    const QList<ConversationListChange> &changes, const QString &query, ChatsTabSnapshot &next)
{
    // The rows shown before: all of them without a search, else the previous ones of the same search.
    const ChatsTabSnapshot &previous = state();
    // After loading or error the previous rows are empty for reasons other than the search, so
    // they cannot serve as a starting point for a filtered list.
    const bool searchedRows = previous.section == ChatsSection::rows || previous.section == ChatsSection::searchEmpty
        || previous.section == ChatsSection::empty;
    bool shownFollow
        = query.isEmpty() || (searchedRows && ConversationRowRules::searchQuery(previous.searchText) == query);
    ConversationRowList shown = query.isEmpty() ? m_resolver.rows() : previous.rows;
    std::optional<ConversationRowSteps> steps;
    for (const ConversationListChange &change : changes) {
        // The resolver takes each change even when the shown rows can no longer be followed,
        // because m_allRows is read from it afterwards.
        std::optional<ConversationRowUpdate> update = m_resolver.apply(change);
        if (!update)
            return false;
        followProfileLookups(update->edits);
        std::optional<ConversationRowSteps> shownNow = shownFollow ? shownSteps(*update, query, shown) : std::nullopt;
        // Once one update cannot be followed, this stays false for the rest of the batch, and the
        // rows are filtered afresh below.
        shownFollow = shownNow.has_value();
        if (shownNow) {
            shown = shownNow->after;
            // The snapshot is published once per batch, so the steps are chained: A to B followed
            // by B to C becomes A to C.
            steps = steps ? steps->then(*shownNow) : std::move(*shownNow);
        }
    }
    m_allRows = m_resolver.rows();
    // No steps are set on this path. rebuild() has already cleared them, so the snapshot carries
    // the new rows without saying how they came about.
    if (!shownFollow) {
        next.rows = query.isEmpty() ? m_allRows : m_allRows.filtered([&query](const ConversationRow &row) {
            return ConversationRowRules::matchesSearch(*row, query);
        });
        return true;
    }
    next.rows = shown;
    next.rowSteps = std::move(steps);
    return true;
}

// Builds the next snapshot from the current one and publishes it in a single setState(). Starting
// from a copy keeps what is not recomputed here, such as the open row key.
void ChatsTabState::rebuild()
{
    using namespace ConversationRowRules;
    const AsyncValue<ImConversationList> conversations = m_container.read(displayedImConversationsProvider);
    // Read before new sources drop the kept rows: with new sources every row is resolved again.
    const std::optional<QList<ConversationListChange>> changes
        = m_sourcesDirty ? std::nullopt : listChanges(conversations);
    // When the provider holds no list this becomes empty too, so the first list after loading or
    // an error is resolved whole.
    m_seenList = conversations.maybeValue();
    bool sourcesChanged = false;
    if (m_sourcesDirty) {
        m_resolver.setSources(readSources());
        // Cleared before the lookups are synced further down: a lookup that is dropped or answers
        // during this pass sets it again for the next rebuild.
        m_sourcesDirty = false;
        sourcesChanged = true;
    }
    ChatsTabSnapshot next = state();
    // Steps describe the way from one state to the next, so those copied from the previous
    // snapshot would be wrong for this one.
    next.rowSteps.reset();
    next.searchText = m_searchText;
    next.connecting = m_container.read(imConnectionStateProvider) == ImConnectionState::Connecting;
    next.noticeCounts.reset();
    if (const std::optional<MessageCenterSummary> summary = m_container.read(visibleMessageCenterSummaryProvider))
        next.noticeCounts = ChatsNoticeCounts { summary->announcementUnreadCount, summary->systemMessageUnreadCount };
    next.errorText.clear();
    const QString query = searchQuery(next.searchText);
    const auto matches = [&query](const ConversationRow &row) { return matchesSearch(*row, query); };

    bool hasRows = true;
    // The resolver is asked to follow only when the list could name its changes. If it cannot
    // follow them, the body resolves the full list.
    if (!changes || !followChanges(*changes, query, next)) {
        // Taken before the rows are cleared, to notice a row that left while the others stayed in
        // place: 12 rows before and 11 now means the lookups must be recounted even when no row is
        // out of place.
        const qsizetype previousCount = m_allRows.size();
        m_allRows = {};
        next.rows = {};
        // The value is tested before the error, so an error that still carries a list shows its
        // rows and not the error section.
        if (const std::optional<ImConversationList> &list = conversations.maybeValue()) {
            (void)m_resolver.resolve(list->toList());
            m_allRows = m_resolver.rows();
            next.rows = query.isEmpty() ? m_allRows : m_allRows.filtered(matches);
            // The rows that watch a lookup change only with new rows or a row that left; a reorder keeps them.
            if (sourcesChanged || m_resolver.lastOutOfPlaceCount() > 0 || m_allRows.size() != previousCount)
                syncProfileLookups(m_allRows);
        } else if (conversations.hasError()) {
            // The lookups are left as they are here and while loading, so they need not be started
            // again when the list returns.
            hasRows = false;
            next.section = ChatsSection::error;
            next.errorText = chatsLoadErrorText(conversations.error());
        } else {
            hasRows = false;
            next.section = ChatsSection::loading;
        }
    }
    // The full list is tested before the filtered one: no conversations at all gives `empty` even
    // during a search, while five conversations with no match give `searchEmpty`.
    if (hasRows) {
        if (m_allRows.isEmpty())
            next.section = ChatsSection::empty;
        else if (next.rows.isEmpty())
            next.section = ChatsSection::searchEmpty;
        else
            next.section = ChatsSection::rows;
    }
    setState(std::move(next));
}

namespace {

// The trimmed target id of a group row whose profile has no picture, whose lookup the row watches; none otherwise.
std::optional<QString> chatsLookupOf(const ConversationRow &row)
{
    // The id may be blank after trimming. It is still returned and counted, but
    // watchProfileLookup() starts nothing for it.
    if (row.conversation().key.kind != ImConversationKind::Group || !row->needsProfileLookup)
        return std::nullopt;
    return Text::trim(row.conversation().key.targetId);
}

} // namespace

// Recounts from the full list and compares with the kept counts: ids no longer wanted are
// forgotten, new ones are watched, and those in both keep their subscription.
// followProfileLookups() does the same from edits alone, so the two must agree on what counts as a
// want.
void ChatsTabState::syncProfileLookups(const ConversationRowList &rows)
{
    // Only group rows whose profile has no picture watch their lookup; the others let it go.
    QHash<QString, int> wants;
    for (const ConversationRow &row : rows) {
        if (const std::optional<QString> id = chatsLookupOf(row))
            ++wants[*id];
    }
    for (auto it = m_lookupWants.begin(); it != m_lookupWants.end();) {
        if (wants.contains(it.key())) {
            ++it;
            continue;
        }
        // The id is copied first because erasing the entry destroys the key the iterator refers
        // to.
        const QString id = it.key();
        it = m_lookupWants.erase(it);
        forgetProfileLookup(id);
    }
    for (auto it = wants.cbegin(); it != wants.cend(); ++it) {
        if (!m_lookupWants.contains(it.key()))
            watchProfileLookup(it.key());
    }
    // Replaced even when the ids are the same, since the number of rows behind an id may differ
    // and later edits count down from it.
    m_lookupWants = std::move(wants);
}

// Keeps one count per id. Two rows sharing "g1" count 2: when one leaves, 1 remains and the lookup
// stays; when the second leaves, 0 is reached and it is forgotten. A row edited in place goes from
// 1 to 2 and back to 1, so its subscription is not restarted.
void ChatsTabState::followProfileLookups(const QList<ConversationRowEdit> &edits)
{
    // A conversation whose new row watches the same lookup keeps it: the new rows take theirs first.
    for (const ConversationRowEdit &edit : edits) {
        if (const std::optional<QString> id = edit.after ? chatsLookupOf(edit.after->row) : std::nullopt) {
            if (++m_lookupWants[*id] == 1)
                watchProfileLookup(*id);
        }
    }
    for (const ConversationRowEdit &edit : edits) {
        const std::optional<QString> id = edit.before ? chatsLookupOf(edit.before->row) : std::nullopt;
        const auto want = id ? m_lookupWants.find(*id) : m_lookupWants.end();
        // A side without a lookup, or an id that is not counted, skips before the decrement. The
        // count goes down as part of this test, so reordering the condition would change the
        // bookkeeping.
        if (want == m_lookupWants.end() || --*want > 0)
            continue;
        m_lookupWants.erase(want);
        forgetProfileLookup(*id);
    }
}

void ChatsTabState::watchProfileLookup(const QString &id)
{
    // A second subscription for an id would replace the first in m_lookups, so an id already
    // watched is left alone.
    if (id.isEmpty() || m_lookups.contains(id))
        return;
    const QPointer<ChatsTabState> self(this);
    auto onValue = [self, id](const AsyncValue<std::optional<ChatGroupSummary>> &value) {
        if (!self)
            return;
        // Flattens two levels: the lookup has no value yet, or it has one that says no profile was
        // found. Both leave an earlier result in place, and an equal result is ignored so that it
        // does not cost a full resolve.
        const std::optional<ChatGroupSummary> found = value.maybeValue().value_or(std::nullopt);
        // Until the lookup finds a profile (and when it holds none or fails) the row keeps its own.
        if (!found || (self->m_lookupResults.contains(id) && self->m_lookupResults.value(id) == *found))
            return;
        self->m_lookupResults.insert(id, *found);
        // Goes through the timer, so an answer that arrives while a rebuild is syncing the lookups
        // does not start a rebuild inside it.
        self->sourcesChanged();
    };
    auto subscription = std::make_shared<ProviderSubscription>(
        m_container.listen(chatGroupConversationProfileLookupProvider(id), onValue, true));
    m_lookups.insert(id, std::move(subscription));
}

void ChatsTabState::forgetProfileLookup(const QString &id)
{
    // A dropped result was part of the sources, so the next rebuild must read them again. None is
    // scheduled here, as this is called from within a rebuild.
    if (m_lookupResults.remove(id))
        m_sourcesDirty = true;
    m_lookups.remove(id);
}

bool ChatsTabState::isShown() const
{
    // Without a view, or once the view has been destroyed, the tab counts as hidden and its own
    // messages are not toasted.
    return m_view && m_view->isVisible();
}

bool ChatsTabState::rowShown(const QString &keyValue) const
{
    return isShown() && row(keyValue) != nullptr;
}

void ChatsTabState::toast(const QString &message) const
{
    m_actions->toast(message);
}

// A call during a running refresh returns at once and does not wait for that refresh.
QCoro::Task<void> ChatsTabState::refresh()
{
    if (m_refreshing)
        co_return;
    const QPointer<ChatsTabState> self(this);
    m_refreshing = true;
    Q_EMIT refreshingChanged(true);
    // Ends the refreshing state however the coroutine finishes, be it an early return or an
    // exception. The guarded pointer covers a tab destroyed during one of the waits.
    struct EndRefresh {
        QPointer<ChatsTabState> state;
        ~EndRefresh()
        {
            if (!state)
                return;
            state->m_refreshing = false;
            Q_EMIT state->refreshingChanged(false);
        }
    } const endRefresh { self };

    ProviderContainer &container = m_container;
    if (state().openRowKey && isShown()) {
        ChatsTabSnapshot next = state();
        next.openRowKey.reset();
        setState(std::move(next));
    }
    // The connection attempt is not awaited, and its failure is dropped, so the reloads below go
    // on without it.
    fireAndForget(container.read(imConnectionStateProvider.notifier())->ensureConnected(), [](std::exception_ptr) {});
    StaleChange::publish(*container.read(entityChangeBusProvider), kFriendListKind);
    // The profile map, the per-group lookups and the summaries refetched after membership changes start afresh.
    container.read(chatGroupMembershipProfileRefreshesProvider.notifier())->clear();
    StaleChange::publish(*container.read(entityChangeBusProvider), kChatGroupProfilesKind);
    // Results already stored in m_lookupResults stay in use until a lookup finds a different
    // profile, so the rows do not lose theirs during the refresh.
    container.invalidate(chatGroupConversationProfileLookupProvider);

    // Holding the shared pointer in the coroutine keeps the controller alive across the waits.
    const std::shared_ptr<ImConversationsController> controller = container.read(imConversationsProvider.notifier());
    auto memberships = controller->synchronizeGroupMemberships();
    auto membershipsQuietly = ignoringFailure(std::move(memberships));
    // The membership step finishes before the conversations are fetched. Its failure is ignored,
    // so the rest of the refresh still runs.
    co_await std::move(membershipsQuietly);
    if (!self)
        co_return;

    // QCoro tasks run as soon as they are called, so the waits below collect work already under
    // way: tasks of 2, 3 and 1 seconds take about 3 together, not 6. From the first of those waits
    // on, this coroutine touches no member directly, so the tab may go away meanwhile.
    auto conversations = controller->refresh();
    auto remarks = container.read(friendConversationRemarksProvider.notifier())->refresh();
    auto remarksReported = chatsRemarksReported(self, std::move(remarks));
    QCoro::Task<void> summary = container.read(messageCenterSummaryProvider.notifier())->refreshSilently();
    auto friends = ignoringFailure(container.future(friendsProvider));
    auto profiles = ignoringFailure(container.future(chatGroupConversationProfilesProvider));
    // All five start now; the refresh ends when every one has ended.
    auto conversationsQuietly = ignoringFailure(std::move(conversations));
    co_await std::move(conversationsQuietly);
    co_await std::move(remarksReported);
    co_await std::move(summary);
    co_await std::move(friends);
    co_await std::move(profiles);
}

void ChatsTabState::remarkRefreshFailed() const
{
    if (isShown())
        toast(MessagesPageTexts::kRemarkRefreshFailed);
}

// Does not set the refreshing flag, and a failure of the refresh reaches the caller through the
// co_await.
QCoro::Task<void> ChatsTabState::retry()
{
    const std::shared_ptr<ImConversationsController> controller
        = m_container.read(imConversationsProvider.notifier());
    auto refreshing = controller->refresh();
    co_await std::move(refreshing);
}

QCoro::Task<void> ChatsTabState::openConversation(QString keyValue)
{
    const ConversationRowContent *found = row(keyValue);
    if (!found)
        co_return;
    // The action takes the row by value, so the copy is made before the first suspension and a
    // later rebuild cannot pull the content away.
    auto opening = m_actions->openConversation(*found);
    co_await std::move(opening);
}

QCoro::Task<void> ChatsTabState::openUserProfile(QString keyValue)
{
    const ConversationRowContent *found = row(keyValue);
    if (!found)
        co_return;
    auto opening = m_actions->openUserProfile(*found);
    co_await std::move(opening);
}

// A key whose row is not shown gives false without trying to delete. The key is a by-value
// parameter because it is needed again after the wait.
QCoro::Task<bool> ChatsTabState::removeConversation(QString keyValue)
{
    const ConversationRowContent *found = row(keyValue);
    if (!found)
        co_return false;
    const QPointer<ChatsTabState> self(this);
    auto removing = m_actions->removeConversation(*found);
    const bool removed = co_await std::move(removing);
    // The tab may be gone by now, so it is tested before use; the result is still returned.
    // Closing goes by key alone, so it works after the row has left the list.
    if (removed && self)
        self->closeRow(keyValue);
    co_return removed;
}

// No row is looked up for the two notice actions, so they also work while the conversations are
// loading, failed or empty.
QCoro::Task<void> ChatsTabState::openAnnouncements()
{
    auto opening = m_actions->openAnnouncements();
    co_await std::move(opening);
}

QCoro::Task<void> ChatsTabState::openSystemMessages()
{
    auto opening = m_actions->openSystemMessages();
    co_await std::move(opening);
}
