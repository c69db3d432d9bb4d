/*
 * Builds the sections of one conversation screen and passes outside happenings to the section that
 * handles them. start() attaches the context, starts the sections, subscribes to chat events and
 * begins the first load; teardown() detaches and stops them again. Chat events and in-app shares
 * go through onEvent(), which checks session and access before a section sees them. Changes of
 * connection, guard, group access and identity arrive through the listeners and lead to a reload,
 * a filtered timeline or an ended conversation. The sections' state changes leave as the single
 * changed signal.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_client_exception.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/im/im_connection_providers.h"
#include "services/share/in_app_share_providers.h"
#include "stores/groups/group_access_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_sending_hooks.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QTimer>

#include <utility>

namespace {

// The reference must not be null; the caller tests it first.
QString accessEndedText(const GroupAccessEndRef &end)
{
    return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
}

} // namespace

// The base class is constructed before m_context exists, so its identity reader holds the
// container itself. A null clock selects the system clock. The holders must be made before
// relaySignals() connects to them.
ConversationPageState::ConversationPageState(
    ProviderContainer &container, ConversationPageArgs args, Clock *clock, QObject *parent)
    : ScreenStateHolder(
        ConversationPageFrameState {}, [providers = &container] { return providers->read(sessionIdentityProvider); })
    , m_context(std::make_unique<ConversationPageContext>(container, std::move(args), clock ? *clock : Clock::system()))
{
    setParent(parent);
    makeHolders();
    relaySignals();
}

// The sections are still alive in the destructor body, so a screen destroyed without an explicit
// teardown can stop them here.
ConversationPageState::~ConversationPageState()
{
    if (m_context->isAttached())
        teardown();
}

// Moves the holder into the list and returns a plain pointer to it. That pointer stays valid when
// the vector grows, because only the owning pointers move, not the holders.
template<class H> static H *own(std::vector<std::unique_ptr<StateHolderBase>> &owned, std::unique_ptr<H> holder)
{
    H *raw = holder.get();
    owned.push_back(std::move(holder));
    return raw;
}

void ConversationPageState::makeHolders()
{
    ConversationPageContext &context = *m_context;
    // The history comes first because most other sections keep a reference to it as their
    // timeline.
    m_holders.history = own(m_owned, std::make_unique<ConversationHistoryHolder>(context));
    ConversationHistoryHolder &timeline = *m_holders.history;
    m_holders.load = own(m_owned, std::make_unique<ConversationLoadHolder>(context, timeline));
    m_holders.sending = own(m_owned, std::make_unique<ConversationSendingHolder>(context, timeline));
    m_holders.media = own(m_owned, std::make_unique<ConversationMediaHolder>(context, timeline));
    m_holders.recall = own(m_owned, std::make_unique<ConversationRecallHolder>(context, timeline));
    m_holders.pins = own(m_owned, std::make_unique<ConversationPinsHolder>(context, timeline));
    m_holders.group = own(m_owned, std::make_unique<ConversationGroupContextHolder>(context, timeline));
    m_holders.profiles = own(m_owned, std::make_unique<ConversationSenderProfilesHolder>(context));
    m_holders.capture = own(m_owned, std::make_unique<ConversationCaptureHolder>(context, timeline));
    m_holders.receipts = own(m_owned, std::make_unique<ConversationReceiptsHolder>(context, timeline));
    m_holders.voice = own(m_owned, std::make_unique<ConversationVoiceHolder>(context));
    m_holders.actions = own(m_owned, std::make_unique<ConversationMessageActionsHolder>(context, timeline));
    // Linking comes last, when every pointer in m_holders is set.
    linkSections();
}

void ConversationPageState::relaySignals()
{
    for (const std::unique_ptr<StateHolderBase> &holder : m_owned)
        connect(holder.get(), &StateHolderBase::stateChanged, this, &ConversationPageState::changed);
    // The frame state of this object counts as a change of the screen just like that of a section.
    connect(this, &StateHolderBase::stateChanged, this, &ConversationPageState::changed);
    connect(m_holders.voice, &ConversationVoiceHolder::playbackChanged, this, &ConversationPageState::changed);
    connect(m_context.get(), &ConversationPageContext::toastRequested, this, &ConversationPageState::toastRequested);
    connect(m_context.get(), &ConversationPageContext::messageMenuDismissRequested, this,
        &ConversationPageState::messageMenuDismissRequested);
    connect(m_holders.history, &ConversationHistoryHolder::scrollToBottomRequested, this,
        &ConversationPageState::scrollToBottomRequested);
    connect(m_holders.history, &ConversationHistoryHolder::scrollToMessageRequested, this,
        &ConversationPageState::scrollToMessageRequested);
    connect(m_holders.group, &ConversationGroupContextHolder::accessEndedNoticeRequested, this,
        &ConversationPageState::accessEndedNoticeRequested);
    connect(m_holders.receipts, &ConversationReceiptsHolder::groupReadMembersRequested, this,
        &ConversationPageState::groupReadMembersRequested);
    connect(m_holders.actions, &ConversationMessageActionsHolder::scrollToFractionRequested, this,
        &ConversationPageState::scrollToFractionRequested);
}

const ConversationPageArgs &ConversationPageState::args() const
{
    return m_context->args();
}

const ImConversationKey &ConversationPageState::conversation() const
{
    return m_context->conversation();
}

bool ConversationPageState::isGroup() const
{
    return m_context->isGroup();
}

// The change works on a copy that is handed over in one setState(), so several fields altered in
// one call arrive together.
void ConversationPageState::update(const std::function<void(ConversationPageFrameState &)> &change)
{
    ConversationPageFrameState next = state();
    change(next);
    setState(std::move(next));
}

void ConversationPageState::showActionError(const QString &message)
{
    m_context->toast(message);
}

void ConversationPageState::setSendingHooks(ConversationSendingHooks hooks)
{
    m_holders.sending->setSendingHooks(std::make_shared<ConversationSendingHooks>(std::move(hooks)));
}

// A second call does nothing, so the sections and the event subscription are not started twice.
void ConversationPageState::start()
{
    if (m_started)
        return;
    m_started = true;
    // Must precede the subscriptions and the load: until the page is attached there is no session
    // scope, and onEvent() would drop every event.
    m_context->attach();
    m_holders.load->start();
    m_holders.capture->start();
    // Subscribed before the load begins, so that messages arriving while it runs still reach
    // onEvent().
    m_eventSubscription
        = m_context->chatClient()->events().subscribe(this, [this](const ImEvent &event) { onEvent(event); });
    m_holders.history->start();
    subscribeToInAppShares();
    // The zero timer moves this to a later turn of the event loop, after start() has returned.
    // With this as its context, the call is dropped if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { m_holders.load->refreshFriendRemarks(); });
    fireAndForget(m_holders.load->connectAndLoad());
}

void ConversationPageState::setRouteCurrent(bool current)
{
    // Recorded even while detached, so the fact is already right when the page attaches.
    m_context->setRouteCurrent(current);
    if (!m_context->isAttached())
        return;
    // The argument is true only on the change from hidden to current: after a call with false, two
    // calls with true pass true and then false. m_routeWasCurrent must therefore be updated
    // afterwards.
    if (current)
        m_holders.receipts->routeBecameCurrent(!m_routeWasCurrent);
    m_routeWasCurrent = current;
    // Each return to the screen tries the capture preparation again until it is registered.
    if (current && !m_holders.capture->state().captureRegistered)
        fireAndForget(m_holders.capture->prepareCaptureContext());
    m_holders.capture->captureSurfaceVisibilityChanged();
}

void ConversationPageState::setAppResumed(bool resumed)
{
    m_context->setAppResumed(resumed);
    const bool attached = m_context->isAttached();
    // Playback stops when the app leaves the foreground, even if a load is still running.
    if (attached && !resumed)
        fireAndForget(m_holders.voice->stopVoicePlayback());
    // While a load is running, coming back starts no second refresh beside it.
    if (!attached || !resumed || m_holders.load->state().loading)
        return;
    m_holders.receipts->wake();
    fireAndForget(m_holders.load->refreshAfterRecovery());
}

// Does its work once per attachment, because the attached flag it tests is the one it clears.
void ConversationPageState::teardown()
{
    if (!m_context->isAttached())
        return;
    // Detached first, so that work woken by the steps below finds no session scope and cannot pass
    // for current.
    m_context->detach();
    m_holders.history->teardown();
    m_holders.sending->teardown();
    m_eventSubscription.disconnect();
    m_holders.receipts->teardown();
    m_holders.capture->teardown();
    m_holders.group->stopMuteExpiry();
    m_holders.actions->dismissMessageActions();
    m_holders.voice->teardown();
    m_holders.media->releaseIdleMediaSources();
}

void ConversationPageState::subscribeToInAppShares()
{
    // The stream of this session identity; a later session has its own, and this page is stale by then.
    const std::shared_ptr<Broadcast<ImMessage>> sent = m_context->container().read(inAppShareSentMessagesProvider);
    m_inAppShareSubscription = sent->subscribe(this, [this](const ImMessage &message) { showSharedMessage(message); });
}

void ConversationPageState::showSharedMessage(const ImMessage &message)
{
    // As if the chat service had delivered it: the same checks, the count of unseen messages and the scroll to
    // the end as any arriving message.
    onEvent(ImMessageReceived { message });
}

void ConversationPageState::onEvent(const ImEvent &event)
{
    const ConversationPageContext &context = *m_context;
    // Drops everything once the page is detached, the user signed out or the identity changed, so
    // one account's events do not enter another's screen.
    if (!context.currentSessionScope())
        return;
    // C2C receipts are handled ahead of the stricter test below: they need only a chat that has
    // not ended, so they are applied even while the guard is unsynchronised. On a group page they
    // are dropped.
    if (const auto *receipt = std::get_if<ImC2cReadReceipt>(&event)) {
        if (!context.isGroup() && !context.isC2cTerminated())
            m_holders.receipts->applyReceipt(*receipt);
        return;
    }
    // New messages, recalls and group receipts need a conversation known to be open. The first
    // test is false on group pages and the second null on one-to-one pages, so each kind of page
    // is held to its own rule.
    if (context.isC2cBlocked() || context.groupAccessEnd())
        return;
    if (const auto *receipt = std::get_if<ImGroupReadReceipt>(&event)) {
        m_holders.receipts->applyReceipt(*receipt);
        return;
    }
    if (const auto *received = std::get_if<ImMessageReceived>(&event)) {
        receive(received->message);
        return;
    }
    if (const auto *recalled = std::get_if<ImMessageRecalled>(&event))
        m_holders.recall->handleRecalled(*recalled);
}

void ConversationPageState::clearLocalSendHistory()
{
    // The epoch moves on before the lists are emptied, so sends still under way see that the value
    // they started with is old and drop their results.
    m_holders.history->advanceEpoch();
    m_holders.sending->clearHistory();
    m_holders.media->clearHistory();
    fireAndForget(m_holders.voice->stopVoicePlayback());
    m_holders.media->releaseIdleMediaSources();
}

// The first reason that applies wins: an ended chat that shows local records gets the offline
// text, not the ended one. None means that nothing forbids input.
std::optional<QString> ConversationPageState::inputNoticeText() const
{
    if (m_holders.load->state().showingLocalRecords)
        return ConversationPageTexts::kOfflineReadOnly;
    if (m_context->isC2cTerminated())
        return ConversationPageTexts::kC2cEndedNoSend;
    return m_holders.group->groupInputDisabledReason();
}

bool ConversationPageState::composerEnabled() const
{
    const ConversationLoadState &load = m_holders.load->state();
    // Any notice disables the composer, so a screen never explains why input is closed while still
    // accepting it.
    return !load.error && !load.loading && !inputNoticeText();
}

// An unsynchronised guard alone does not hide the header, since isC2cTerminated() leaves
// synchronisation out; an ended chat or ended group access does.
bool ConversationPageState::showsHistoryHeader() const
{
    return m_context->usesReadCache() && !m_holders.load->state().showingLocalRecords
        && !m_holders.history->state().noMoreHistory && !m_context->isC2cTerminated() && !m_context->groupAccessEnd();
}

void ConversationPageState::dismissConversationInput()
{
    // A growing number rather than a flag makes repeated requests distinct: two in a row give 1
    // and then 2. The state is updated before the signal, so a receiver that reads it finds the
    // same number.
    const int requests = state().inputDismissSignal + 1;
    update([requests](ConversationPageFrameState &f) { f.inputDismissSignal = requests; });
    Q_EMIT inputDismissRequested(requests);
}

// Connection, terminated peers, guard snapshot and group access come with their former value
// because their handlers look for a transition. Guard readiness and session identity are judged by
// the new value alone.
void ConversationPageState::listenToSharedState()
{
    ProviderContainer &container = m_context->container();
    container.listen(this, imConnectionStateProvider,
        [this](const std::optional<ImConnectionState> &previous, const ImConnectionState &next) {
            handleConnectionStateChanged(previous, next);
        });
    container.listen(this, c2cTerminatedPeersProvider,
        [this](const std::optional<QSet<QString>> &previous, const QSet<QString> &next) {
            handleTerminatedPeersChanged(previous, next);
        });
    container.listen(this, c2cGuardSnapshotProvider,
        [this](const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next) {
            handleGuardSnapshotChanged(previous, next);
        });
    container.listen(this, c2cGuardSyncReadyProvider, [this](const bool &next) { handleGuardSyncReadyChanged(next); });
    container.listen(this, groupAccessProvider,
        [this](const std::optional<GroupAccessState> &previous, const GroupAccessState &next) {
            handleGroupAccessChanged(previous, next);
        });
    container.listen(
        this, sessionIdentityProvider, [this](const SessionIdentity &next) { handleSessionIdentityChanged(next); });
}

void ConversationPageState::handleConnectionStateChanged(
    std::optional<ImConnectionState> previous, ImConnectionState next)
{
    if (!m_context->isAttached() || m_holders.load->state().loading)
        return;
    // Only a change into Connected refreshes. Connected followed by Connected does nothing, and
    // neither does a first value without a previous one.
    if (previous && *previous != ImConnectionState::Connected && next == ImConnectionState::Connected)
        fireAndForget(m_holders.load->refreshAfterRecovery());
}

void ConversationPageState::handleTerminatedPeersChanged(
    const std::optional<QSet<QString>> &previous, const QSet<QString> &next)
{
    if (!m_context->isAttached() || isGroup())
        return;
    const QString peer = conversation().targetId;
    // The peer left the set, so the chat may be open again: going from {A, B} to {B} reloads the
    // page of A, while the page of B ends below.
    if (previous && previous->contains(peer) && !next.contains(peer))
        m_holders.load->reloadAfterGuardReopened();
    // Asks the context rather than the set, because the guard snapshot can keep the chat closed
    // after the peer has left the set. Ending comes after the reload request, so the ended state
    // has the last word.
    if (m_context->isC2cTerminated())
        endConversation(ConversationPageTexts::kC2cEnded);
}

void ConversationPageState::handleGuardSnapshotChanged(
    const std::optional<C2cGuardSnapshot> &previous, const C2cGuardSnapshot &next)
{
    if (!m_context->isAttached() || isGroup())
        return;
    const ImConversationKey &key = conversation();
    // Only the change from closed to open reloads; a snapshot that was open before just filters
    // the messages below.
    if (previous && !previous->canOpen(key) && next.canOpen(key))
        m_holders.load->reloadAfterGuardReopened();
    // The open menu or the playing voice message may belong to a message that the filter is about
    // to remove.
    m_context->dismissMessageMenu();
    fireAndForget(m_holders.voice->stopVoicePlayback());
    // Keeps the messages whose sending time the new guard permits, in their old order: if it
    // refuses the first of three, the other two stay.
    m_holders.history->update([&next, &key](ConversationHistoryState &f) {
        QList<ImMessage> kept;
        kept.reserve(f.messages.size());
        for (const ImMessage &message : std::as_const(f.messages)) {
            if (next.permits(key, message.sentAt))
                kept.append(message);
        }
        f.messages = kept;
    });
    // The reply target follows the same rule as the timeline, otherwise the user could answer a
    // message that has just been removed.
    m_holders.sending->clearReplyTargetIf(
        [&next, &key](const ImMessage &target) { return !next.permits(key, target.sentAt); });
    // Unlike endConversation(), this leaves the permitted messages and the local sends in place
    // behind the error.
    if (!next.canOpen(key))
        m_holders.load->fail(ConversationPageTexts::kC2cEnded);
}

void ConversationPageState::handleGuardSyncReadyChanged(bool next)
{
    // A check that failed (the server away, or a store rebuilt from it) lifts none of the guards in force: the
    // messages they let through stay, failed copies of the user's own sends among them, and every snapshot the
    // check publishes is applied by the snapshot listener. Only new events wait until a check succeeds.
    if (!next || !m_context->isAttached() || isGroup())
        return;
    // Any error triggers the reload, not only one caused by the guard. A page without an error
    // keeps its timeline.
    if (m_holders.load->state().error)
        m_holders.load->reloadAfterGuardReopened();
}

void ConversationPageState::handleGroupAccessChanged(
    const std::optional<GroupAccessState> &previous, const GroupAccessState &next)
{
    if (!m_context->isAttached() || !isGroup())
        return;
    const QString imGroupId = conversation().targetId.trimmed();
    // Tested on every change, not only on a transition, so access that ended earlier also closes
    // the page.
    if (const GroupAccessEndRef end = next.entry(imGroupId)) {
        endConversation(accessEndedText(end));
        return;
    }
    const ConversationLoadState &load = m_holders.load->state();
    // Access has come back: the former state had an entry for this group and the new one has none.
    // A load or recovery already running is left to finish instead of starting another.
    if (previous && previous->contains(imGroupId) && !load.loading && !load.recovering)
        fireAndForget(m_holders.load->connectAndLoad());
}

void ConversationPageState::handleSessionIdentityChanged(const SessionIdentity &next)
{
    // Only an identity other than the page's own clears the screen, so a repeated notice of the
    // same one leaves it alone.
    if (!m_context->isAttached() || next == m_context->pageIdentity())
        return;
    m_context->dismissMessageMenu();
    clearLocalSendHistory();
    m_holders.history->update([](ConversationHistoryState &f) { f.messages.clear(); });
    // Failure codes, drafts and held echoes belong to the account that made them, so they go
    // together with its messages. No error is set here.
    m_holders.sending->update([](ConversationSendingState &f) { f.failureCodes.clear(); });
    m_holders.media->update([](ConversationMediaState &f) {
        f.mediaDrafts.clear();
        f.heldMediaEchoes.clear();
    });
}

// Shared by an ended C2C chat and an ended group access. The epoch moves on before the timeline is
// emptied, so late results count as outdated, and the failure is set last, once the old content
// and the reply target are gone.
void ConversationPageState::endConversation(const QString &reason)
{
    m_context->dismissMessageMenu();
    clearLocalSendHistory();
    m_holders.history->update([](ConversationHistoryState &f) { f.messages.clear(); });
    m_holders.sending->clearReplyTarget();
    m_holders.load->fail(reason);
}
