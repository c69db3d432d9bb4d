/*
 * Wires the page's holders to each other through callbacks and routes arriving messages among
 * them. linkSections fills the Links of the timeline, loading, sending, group and message action
 * holders, which then call across without knowing one another. Loading ends in loadFinished, which
 * starts the follow-up work of receipts and capture. receive takes a live message through the echo
 * checks of media and text before the timeline gets it, then triggers profiles, read marks and
 * scrolling.
 */
#include "viewmodels/messages/conversation_page_state.h"

#include "async/fire_and_forget.h"
#include "models/im/im_media_draft.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_action_rules.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

// The sections know only the timeline; whatever one of them needs of another runs through here, so that the
// order of the screen's steps (loading, then the group context, capture and read receipts; a text send's checks
// and locks, then a media send's; a recall, then the reply target and the pins) is written in one place.

namespace {

// Text is left out because receive hands its echoes to the sending holder instead of the media
// holder.
bool isOwnMediaEcho(const ImMessage &message)
{
    return message.isMine && message.kind != ImMessageKind::Text && message.kind != ImMessageKind::System;
}

} // namespace

// The holders must exist before this runs, because setLinks is called on them directly. The
// callbacks themselves look up their target holder when invoked, not when linked.
void ConversationPageState::linkSections()
{
    linkTimeline();
    linkLoading();
    linkSending();
    linkGroup();
    linkMessageActions();
}

// Here and in the other link methods, capturing h by reference binds to m_holders itself, not to
// the local name, so the callbacks stay valid after the method returns. They do require m_holders
// to outlive every holder that may still call them.
void ConversationPageState::linkTimeline()
{
    const ConversationPageHolders &h = m_holders;
    ConversationHistoryHolder::Links links;
    links.loadPhase = [&h] { return h.load->phase(); };
    links.merging = [&h] { h.receipts->requestGroupReport(); };
    // The message list is handed in as an argument, so the sending and media holders work on the
    // list the timeline is handling at that moment and need no access to the timeline holder.
    links.representsLocally
        = [&h](const QString &id, const QList<ImMessage> &messages) { return h.sending->representsLocally(id, messages); };
    links.reconcileMediaEcho
        = [&h](const ImMessage &echo, QList<ImMessage> &messages) { h.media->reconcileEcho(echo, messages); };
    links.dropAnsweredCopies
        = [&h](const QString &id, QList<ImMessage> &messages) { h.sending->dropAnsweredCopies(id, messages); };
    h.history->setLinks(std::move(links));
}

void ConversationPageState::linkLoading()
{
    const ConversationPageHolders &h = m_holders;
    ConversationLoadHolder::Links links;
    links.loadGroupContext = [&h](bool forceVerify) { return h.group->loadGroupContext(forceVerify); };
    links.showGroupDetail = [&h](const std::optional<ChatGroupDetail> &detail) { h.group->showDetail(detail); };
    links.readingLatestPage = [&h] { h.capture->setRehydrationPending(false); };
    links.groupLoaded = [&h](const ConversationGroupContext &context, const QList<ImMessage> &loaded,
                            qint64 generation) { h.group->finishGroupLoad(context, loaded, generation); };
    // Started without waiting, so a slow read report does not hold up the load that triggered it.
    links.caughtUp = [&h] { fireAndForget(h.receipts->markConversationRead()); };
    links.loadFinished = [this] { loadFinished(); };
    links.recoveryStarted = [&h] {
        h.capture->resetRetries();
        h.receipts->invalidateGroupQueries();
    };
    // Passes true here, and runs detached from the recovery that calls it.
    links.groupRecovered = [&h] { fireAndForget(h.capture->prepareCaptureContext(true)); };
    h.load->setLinks(std::move(links));
}

// Receipts and capture are told first, then the load state decides the rest. With an error, the
// capture retry and the mute expiry are stopped; with local records on screen and no error,
// neither branch runs; with service records and no error, the capture messages are reloaded.
void ConversationPageState::loadFinished()
{
    const ConversationPageHolders &h = m_holders;
    h.receipts->wake();
    h.capture->captureSurfaceVisibilityChanged();
    const ConversationLoadState &load = h.load->state();
    if (load.error) {
        h.capture->stopRetry();
        h.group->stopMuteExpiry();
    }
    if (!load.error && !load.showingLocalRecords)
        fireAndForget(h.capture->rehydrateCaptureMessages());
}

// The text side needs just the loading holder. The media side borrows the sending flag, wait
// handling, authorization and failure display from the text side, so both kinds of send go through
// one set of locks and checks.
void ConversationPageState::linkSending()
{
    const ConversationPageHolders &h = m_holders;
    ConversationSendingHolder::Links text;
    text.synchronizeC2cGuardInBackground = [&h] { h.load->synchronizeC2cGuardInBackground(); };
    text.recheckRelationshipAfterFailure
        = [&h](ConversationPageSessionScope scope) { return h.load->recheckRelationshipAfterFailure(scope); };
    h.sending->setLinks(std::move(text));

    ConversationMediaHolder::Links media;
    // Reads the flag from the sending holder at call time. A copy kept on the media side could
    // miss a text send that has started since.
    media.sendRunning = [&h] { return h.sending->state().sending; };
    media.setSending = [&h](bool sending) { h.sending->setSending(sending); };
    media.startSendWait = [&h] { h.sending->startSendWait(); };
    media.finishSendWait = [&h] { h.sending->finishSendWait(); };
    media.ensureC2cSendAuthorization = [&h] { return h.sending->ensureC2cSendAuthorization(); };
    media.refreshGroupSendAuthorization = [&h] { return h.sending->refreshGroupSendAuthorization(); };
    media.recordFailureCode
        = [&h](const QString &localId, std::optional<qint64> code) { h.sending->recordFailureCode(localId, code); };
    // Returns the task so that the media send can wait until the recheck and the failure message
    // are done.
    media.showSendFailureAfterRecheck = [&h](ConversationPageSessionScope scope, std::exception_ptr error) {
        return h.sending->showSendFailureAfterRecheck(scope, std::move(error));
    };
    media.forgetLocalCopy = [&h](const QString &localId) { h.sending->forgetLocalCopy(localId); };
    media.sendingHooks = [&h] { return h.sending->sendingHooks(); };
    h.media->setLinks(std::move(media));
}

void ConversationPageState::linkGroup()
{
    const ConversationPageHolders &h = m_holders;
    ConversationGroupContextHolder::Links group;
    group.resolveGroupProfiles = [&h](QList<ImMessage> messages, std::optional<qint64> generation, bool force) {
        return h.profiles->resolveGroupProfiles(std::move(messages), generation, force);
    };
    group.refreshGroupMessagePin
        = [&h](std::optional<qint64> generation) { return h.pins->refreshGroupMessagePin(generation); };
    // The title is part of the load state, so the group holder changes it through that holder's
    // update. The inner callback refers to name, which is valid just for the duration of this
    // call.
    group.showTitle = [&h](const QString &name) { h.load->update([&name](ConversationLoadState &f) { f.title = name; }); };
    h.group->setLinks(std::move(group));

    ConversationPinsHolder::Links pins;
    pins.viewerCanManagePins = [&h] { return h.group->viewerCanManageMessagePins(); };
    // Leaves out the force argument that the group link above passes on, so pins use the default
    // of resolveGroupProfiles.
    pins.resolveGroupProfiles = [&h](QList<ImMessage> messages, std::optional<qint64> generation) {
        return h.profiles->resolveGroupProfiles(std::move(messages), generation);
    };
    h.pins->setLinks(std::move(pins));

    // Without a loaded pin state the lookup answers false, so an unknown pin counts as no pin.
    h.recall->setPinLookup([&h](const QString &messageId) {
        const std::optional<GroupMessagePinState> &pins = h.pins->state().pinState;
        return pins && pins->findByProviderMessageId(messageId);
    });
    // A recall, then what refers to the message: the reply target, then its pin.
    connect(h.recall, &ConversationRecallHolder::messageRecalled, this, [&h](const QString &messageId) {
        // The target id is trimmed before comparing, so the signal has to carry a trimmed id for
        // the reply target to be cleared.
        h.sending->clearReplyTargetIf(
            [&messageId](const ImMessage &target) { return target.id.trimmed() == messageId; });
        // The pin is refreshed from its source only if the recalled message was the one dropped;
        // other recalls cause no extra request.
        if (h.pins->dropRecalledPin(messageId))
            fireAndForget(h.pins->refreshGroupMessagePin());
    });
}

// describe gathers the current state of several holders into one context when asked, while the
// other links forward a chosen action to the holder that carries it out. Links that return a task
// let the caller wait for the action.
void ConversationPageState::linkMessageActions()
{
    const ConversationPageHolders &h = m_holders;
    ConversationMessageActionsHolder::Links links;
    links.describe = [&h](const ImMessage &message, ConversationMessageActionContext &context) {
        const ConversationSendingState &sending = h.sending->state();
        context.sending = sending.sending;
        context.sendingTextId = sending.pendingTextSendId;
        const ConversationMediaState &media = h.media->state();
        // value() gives a null pointer for an id without a draft, so context.draft stays as it was
        // for text and received messages.
        if (const std::shared_ptr<ImMediaDraft> draft = media.mediaDrafts.value(message.id)) {
            // A draft counts as running as soon as its id is the pending media send, even if the
            // draft itself does not report running yet. Example: pendingMediaSendId "m1" with an
            // idle draft "m1" gives running = true.
            context.draft = ConversationMediaDraftStatus { draft->phase() == ImMediaPhase::failed,
                draft->running() || media.pendingMediaSendId == message.id, draft->released() };
        }
        context.recallingIdentities = h.recall->state().recallingMessageIds;
        context.canPin = h.pins->canPinMessage(message);
        context.isCurrentPinned = h.pins->isCurrentPinnedMessage(message);
    };
    links.retryText = [&h](ImMessage message) { return h.sending->send(std::move(message)); };
    links.retryMedia = [&h](const QString &localId) { h.media->retry(localId); };
    links.showReadMembers = [&h](const ImMessage &message) { h.receipts->showGroupReadMembers(message); };
    links.recall = [&h](ImMessage message) { return h.recall->revokeMessage(std::move(message)); };
    links.saveAttachment
        = [&h](ImMessage message, bool isImage) { return h.media->saveAttachment(std::move(message), isImage); };
    links.togglePin = [&h](ImMessage message) { return h.pins->toggleMessagePin(std::move(message)); };
    links.setReplyTarget = [&h](const ImMessage &message) { h.sending->setReplyTarget(message); };
    links.clearReplyTargetIf
        = [&h](const std::function<bool(const ImMessage &)> &matches) { h.sending->clearReplyTargetIf(matches); };
    // Yields null when the id has no draft, so the caller has to test the result.
    links.mediaDraft = [&h](const QString &localId) { return h.media->state().mediaDrafts.value(localId); };
    links.forgetDraft = [&h](const QString &localId) { h.media->forgetDraft(localId); };
    links.forgetTextCopy = [&h](const QString &localId) { h.sending->forgetTextCopy(localId); };
    links.stopVoicePlayback = [&h] { return h.voice->stopVoicePlayback(); };
    links.releaseMedia = [&h](std::shared_ptr<ImMediaDraft> draft) { return h.media->releaseMedia(std::move(draft)); };
    h.actions->setLinks(std::move(links));
}

// The order matters: filters first, then echo handling, then the timeline, then the effects that
// depend on the message having been taken in.
void ConversationPageState::receive(const ImMessage &message)
{
    const ConversationPageHolders &h = m_holders;
    if (message.conversationKey.value() != m_context->conversation().value())
        return;
    // While local records are showing, a live message is not added to them.
    if (!m_context->isAttached() || h.load->state().showingLocalRecords)
        return;
    // The media holder may keep the echo back, which ends the handling here. Otherwise the
    // matching local copy is reconciled before takeArrived, so that the timeline does not show the
    // copy and the echo side by side.
    if (isOwnMediaEcho(message)) {
        if (h.media->holdEcho(message))
            return;
        h.history->update([&h, &message](ConversationHistoryState &f) { h.media->reconcileEcho(message, f.messages); });
    }
    if (message.isMine && message.kind == ImMessageKind::Text && h.sending->holdEcho(message))
        return;
    const ConversationArrival arrival = h.history->takeArrived(message);
    if (m_context->isGroup())
        fireAndForget(h.profiles->resolveGroupProfiles({ message }));
    // The user's own messages, for instance those sent from another device, do not trigger a read
    // mark.
    if (!message.isMine)
        fireAndForget(h.receipts->markConversationRead());
    // Scrolling comes last, when the list already contains the new message.
    if (arrival.scrollsToBottom)
        h.history->scrollToBottom();
}
