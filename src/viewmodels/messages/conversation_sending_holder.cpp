/*
 * Runs one text send at a time for a conversation screen, from the composer's input to a final
 * delivery state. A send puts a local copy into the timeline, connects, asks for C2C or group
 * permission, hands the text to the chat client and then swaps the copy for the returned message
 * or marks it failed or unknown. While it runs, own echoes can be held and service ids are
 * collected under the local id, so that merging can match the two. The session scope and history
 * epoch captured at the start decide whether a late result may still touch the timeline. The
 * holder may be destroyed at any wait, so coroutines check a QPointer before using members again.
 */
#include "viewmodels/messages/conversation_sending_holder.h"

#include "api/chat/group_companion_repository_providers.h"
#include "api/chat/group_send_authorization_repository.h"
#include "api/client/api_exception.h"
#include "api/im/c2c_repository_providers.h"
#include "api/im/c2c_send_authorization_repository.h"
#include "models/im/im_client_exception.h"
#include "models/im/im_media_send_update.h"
#include "models/im/im_send_options.h"
#include "providers/provider_container.h"
#include "services/im/im_chat_client.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"
#include "utils/clock_timer.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_send_failures.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

#include <QUuid>

#include <utility>

namespace {

constexpr std::chrono::seconds kSendWaitNoticeDelay { 30 };

// The prefix tells local kinds apart and the random UUID keeps ids from colliding, giving for
// example "local-text:" followed by 36 characters.
QString newLocalId(const QString &prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A failure that says the chat service or the platform could not be reached: the text never left this machine.
bool isSendConnectionFailure(const std::exception_ptr &failure)
{
    // The type behind an exception_ptr can be tested only by rethrowing it, so the pointer must
    // not be null. For example, an ApiException of type timeout gives true, one of type business
    // gives false, and an unlisted exception type gives false.
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        return chat.kind() == ImFailureKind::Transient;
    } catch (const ApiException &api) {
        return api.type() == ApiExceptionType::connection || api.type() == ApiExceptionType::timeout;
    } catch (...) {
        return false;
    }
}

// Text for the toast when no better reason is known: a chat client failure speaks for itself,
// while anything else is reported as unconfirmed. The failure must not be null.
QString sendFailureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        return chat.message();
    } catch (...) {
        return ConversationPageTexts::kSendUnconfirmed;
    }
}

// Trims the listed ids but not the one looked for, so callers pass an id without surrounding
// blanks.
bool listsMessageWithId(const QList<ImMessage> &messages, const QString &id)
{
    for (const ImMessage &message : messages) {
        if (message.id.trimmed() == id)
            return true;
    }
    return false;
}

} // namespace

// The timeline is kept by reference and must outlive this holder.
ConversationSendingHolder::ConversationSendingHolder(ConversationPageContext &context, ConversationHistoryHolder &timeline)
    : ConversationSectionHolder(ConversationSendingState {}, context)
    , m_timeline(timeline)
{
}

ConversationSendingHolder::~ConversationSendingHolder() = default;

// A null controller is accepted: a new send then finds no text and returns, while a retry still
// works because it takes its text from the message.
void ConversationSendingHolder::setInputController(ConversationMentionController *controller)
{
    m_inputController = controller;
}

void ConversationSendingHolder::setSendingHooks(std::shared_ptr<ConversationSendingHooks> hooks)
{
    m_sendingHooks = std::move(hooks);
}

void ConversationSendingHolder::handleInputChanged(const QString &text)
{
    if (!m_context.isAttached())
        return;
    // Input of blanks alone counts as no text. State is published just when the answer flips, so
    // typing "a" and then "ab" causes one update.
    const bool hasText = !text.trimmed().isEmpty();
    if (hasText != state().hasInputText)
        update([hasText](ConversationSendingState &f) { f.hasInputText = hasText; });
}

void ConversationSendingHolder::setReplyTarget(const ImMessage &message)
{
    update([&message](ConversationSendingState &f) { f.replyTarget = message; });
}

void ConversationSendingHolder::clearReplyTarget()
{
    update([](ConversationSendingState &f) { f.replyTarget.reset(); });
}

void ConversationSendingHolder::clearReplyTargetIf(const std::function<bool(const ImMessage &)> &matches)
{
    // The predicate runs only while a target is set, so it can rely on getting a real message.
    if (state().replyTarget && matches(*state().replyTarget))
        clearReplyTarget();
}

qint64 ConversationSendingHolder::historyEpoch() const
{
    return m_timeline.state().historyEpoch;
}

bool ConversationSendingHolder::pageCacheInUse() const
{
    return m_context.container().read(primaryPageCacheProvider.notifier())->isActive();
}

// Takes the text through checks, local copy, permissions and client, in that order. Later results
// are applied only while the captured scope and epoch still hold, but the closing cleanup runs for
// each outcome as long as the holder lives.
QCoro::Task<void> ConversationSendingHolder::send(std::optional<ImMessage> retry)
{
    const QPointer<ConversationSendingHolder> self(this);
    ConversationMentionPayload payload;
    if (!retry && m_inputController)
        payload = m_inputController->payload();
    const QString text = retry ? retry->text : payload.text;
    // No co_await stands between this check and the update that sets sending, so a second call
    // cannot slip in between and start a parallel send.
    if (text.isEmpty() || state().sending)
        co_return;
    if (m_timeline.loadPhase().showingLocalRecords) {
        m_context.toast(ConversationPageTexts::kSendOffline);
        co_return;
    }
    if (!m_context.isGroup()
        && m_context.container().read(c2cTerminatedPeersProvider).contains(m_context.conversation().targetId)) {
        m_context.toast(ConversationPageTexts::kC2cSendEnded);
        co_return;
    }
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        co_return;
    ConversationHistoryHolder &history = m_timeline;
    // Compared after each stage that could outlast the current history; when it has changed, the
    // result of this send is no longer merged or marked.
    const qint64 epoch = historyEpoch();

    // A retry keeps its id, time, reply, mentions and share, so it updates the failed copy instead
    // of becoming a new message. The reply target now chosen in the composer is left alone for the
    // next new text.
    const QString localId = retry ? retry->id : newLocalId(QStringLiteral("local-text:"));
    ImSendOptions options;
    if (retry)
        options.replyTo = retry->replyTo;
    else if (state().replyTarget)
        options.replyTo = ImReplyReference::fromMessage(*state().replyTarget);
    options.mentions = retry ? retry->mentions : payload.mentions;
    if (retry)
        options.share = retry->share;

    ImMessage localCopy;
    localCopy.id = localId;
    localCopy.conversationKey = m_context.conversation();
    localCopy.text = text;
    localCopy.sentAt = retry ? retry->sentAt : m_context.now();
    localCopy.isMine = true;
    localCopy.kind = ImMessageKind::Text;
    localCopy.replyTo = options.replyTo;
    localCopy.share = options.share;
    localCopy.mentions = options.mentions;
    localCopy.deliveryState = ImMessageDeliveryState::Sending;

    // Reported by the client while it works; shared with the callback, which may be called after a failure.
    const auto clientTook = std::make_shared<bool>(false);
    // Read once, so the whole send follows one way of clearing the input even if the cache is
    // switched meanwhile.
    const bool pageCacheOn = pageCacheInUse();
    // False means the composer still holds the text and a failed send can give it back. A retry
    // has nothing to give back, and without the page cache the input is cleared at once, so both
    // start as true.
    bool inputCleared = retry.has_value() || !pageCacheOn;
    const QString inputSnapshot = m_inputController ? m_inputController->text() : QString();
    const std::optional<ImMessage> replySnapshot = state().replyTarget;

    // Must come before the copy is shown and the client is called: from here on holdEcho keeps
    // incoming echoes, and reported service ids have an entry to go into. On a retry the insert
    // also replaces the ids left from the earlier attempt.
    update([&localId](ConversationSendingState &f) {
        f.pendingTextSendId = localId;
        f.textSendMessageIds.insert(localId, {});
    });
    startSendWait();
    const bool clearNow = !retry && !pageCacheOn;
    if (clearNow && m_inputController)
        m_inputController->clear();
    update([clearNow](ConversationSendingState &f) {
        f.sending = true;
        if (clearNow)
            f.replyTarget.reset();
    });
    // Shown before any waiting, so the user sees the text as sending even while the connection is
    // still being made.
    history.mergeIn({ localCopy });
    history.scrollToBottom();

    std::exception_ptr failure;
    try {
        auto connecting = m_context.ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        // Repeated after the waits because the session can change while the coroutine is
        // suspended, and the text must go out under the one it was written in.
        m_context.requireCurrentSessionScope(*scope, false);

        auto authorizing = ensureC2cSendAuthorization();
        const bool allowed = co_await std::move(authorizing);
        if (!self)
            co_return;
        // The authorization has already told the user why, so only the copy is marked here.
        if (!allowed) {
            updateLocalText(localCopy, ImMessageDeliveryState::Failed, *scope);
        } else {
            m_context.requireCurrentSessionScope(*scope, false);
            auto readingGroup = refreshGroupSendAuthorization();
            const std::optional<QString> reason = co_await std::move(readingGroup);
            if (!self)
                co_return;
            m_context.requireCurrentSessionScope(*scope, false);
            if (reason) {
                updateLocalText(localCopy, ImMessageDeliveryState::Failed, *scope);
                if (m_context.isAttached())
                    m_context.toast(*reason);
            } else if (historyEpoch() == epoch) {
                // Reached only with an unchanged epoch; otherwise the text is not handed to the
                // client at all. With the page cache on, the input is cleared now that the checks
                // have passed, and just if it still equals the snapshot: if "hi" was sent and the
                // field now reads "hi there", it stays. The reply target is compared in the same
                // way.
                if (!retry && pageCacheOn) {
                    if (m_inputController && m_inputController->text() == inputSnapshot)
                        m_inputController->clear();
                    if (state().replyTarget == replySnapshot)
                        clearReplyTarget();
                    inputCleared = true;
                }
                // Any report, even one without a message id, proves that the client took the text,
                // which later decides between failed and unknown. The callback can outlive both
                // coroutine and holder, hence the captured copies and the QPointer.
                ImMediaSendUpdateCallback onUpdate = [self, localId, clientTook](const ImMediaSendUpdate &report) {
                    *clientTook = true;
                    if (!self || !report.messageId)
                        return;
                    const QString reported = report.messageId->trimmed();
                    // Without the contains check, the index operator below would create a new
                    // entry for a send that has finished or whose history was cleared.
                    if (reported.isEmpty() || !self->state().textSendMessageIds.contains(localId))
                        return;
                    self->update([&localId, &reported](
                                     ConversationSendingState &f) { f.textSendMessageIds[localId].insert(reported); });
                };
                const std::shared_ptr<ImChatClient> client = m_context.chatClient();
                auto sending = client->sendTrackedText(m_context.conversation(), text, std::move(onUpdate), options);
                const ImMessage sent = co_await std::move(sending);
                if (!self)
                    co_return;
                if (m_context.isCurrentSessionScope(*scope) && historyEpoch() == epoch) {
                    update([&localId](ConversationSendingState &f) { f.textSendMessageIds.remove(localId); });
                    // Removal and merge share one update, so observers see neither both messages
                    // nor a gap between them.
                    history.update([&history, &localId, &sent](ConversationHistoryState &f) {
                        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
                        f.messages = history.merged(f, { sent });
                    });
                }
            }
        }
    } catch (...) {
        // The language forbids co_await inside a catch block, and handling the failure has to wait
        // for a recheck, so the exception is carried out of it.
        failure = std::current_exception();
    }
    // The conversation may have closed while the chat service had the message: nothing is left to show it on.
    if (!self)
        co_return;

    std::exception_ptr handlingFailure;
    if (failure && historyEpoch() == epoch && m_context.isCurrentSessionScope(*scope)) {
        try {
            recordFailureCode(localId, ConversationSendFailures::code(failure));
            // Gives the text back: if connecting times out with the page cache on, the input was
            // not yet cleared, so dropping the copy and its records leaves the text in the
            // composer alone, ready to be sent again.
            if (!inputCleared && !*clientTook && !retry && isSendConnectionFailure(failure)) {
                history.removeLocalCopy(localId);
                forgetLocalCopy(localId);
                m_context.toast(ConversationPageTexts::kSendOffline);
            } else {
                // Failed means the text surely did not go through: the client reported nothing, or
                // the failure is a rejection. A connection lost after a report gives Unknown,
                // since the message may have arrived.
                const ImMessageDeliveryState outcome = !*clientTook || ConversationSendFailures::isRejection(failure)
                    ? ImMessageDeliveryState::Failed
                    : ImMessageDeliveryState::Unknown;
                // Marked before the recheck below, which may take a while, so the copy does not
                // keep showing as sending.
                updateLocalText(localCopy, outcome, *scope);
                auto showing = showSendFailureAfterRecheck(*scope, failure);
                co_await std::move(showing);
                if (!self)
                    co_return;
            }
        } catch (...) {
            // Held back until finishTextSend has run; leaving here would keep sending true and
            // refuse later sends.
            handlingFailure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    finishTextSend(*scope, epoch);
    if (handlingFailure)
        std::rethrow_exception(handlingFailure);
}

// Ends the wait and releases the held echoes. They are merged only into the session and history
// they were held for and dropped otherwise, while the sending flags are reset in either case.
void ConversationSendingHolder::finishTextSend(const ConversationPageSessionScope &scope, qint64 epoch)
{
    finishSendWait();
    const QList<ImMessage> held = state().heldTextEchoes;
    if (m_context.isCurrentSessionScope(scope) && historyEpoch() == epoch && !held.isEmpty())
        m_timeline.mergeIn(held);
    update([](ConversationSendingState &f) {
        f.pendingTextSendId.reset();
        f.sending = false;
        f.heldTextEchoes.clear();
    });
}

// Starts the 30 second wait afresh: an earlier timer is stopped and its notice withdrawn first, so
// an old send cannot raise the notice for a new one. The timeout checks sending again, since the
// send may have ended by then.
void ConversationSendingHolder::startSendWait()
{
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    if (state().slowSendNotice)
        update([](ConversationSendingState &f) { f.slowSendNotice = false; });
    m_sendWaitTimer = m_context.clock().createTimer();
    connect(m_sendWaitTimer.get(), &ClockTimer::timeout, this, [this] {
        if (m_context.isAttached() && state().sending)
            update([](ConversationSendingState &f) { f.slowSendNotice = true; });
    });
    m_sendWaitTimer->start(kSendWaitNoticeDelay, true);
}

void ConversationSendingHolder::finishSendWait()
{
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    if (state().slowSendNotice)
        update([](ConversationSendingState &f) { f.slowSendNotice = false; });
}

void ConversationSendingHolder::setSending(bool sending)
{
    update([sending](ConversationSendingState &f) { f.sending = sending; });
}

// A missing code is stored too, replacing the one from an earlier attempt under the same id.
void ConversationSendingHolder::recordFailureCode(const QString &localId, std::optional<qint64> code)
{
    update([&localId, code](ConversationSendingState &f) { f.failureCodes.insert(localId, code); });
}

void ConversationSendingHolder::forgetLocalCopy(const QString &localId)
{
    update([&localId](ConversationSendingState &f) {
        f.textSendMessageIds.remove(localId);
        f.failureCodes.remove(localId);
    });
}

// Unlike forgetLocalCopy, this leaves the failure code in place.
void ConversationSendingHolder::forgetTextCopy(const QString &localId)
{
    update([&localId](ConversationSendingState &f) { f.textSendMessageIds.remove(localId); });
}

// Rebuilds the copy with its new state and puts it where its id is found. If the copy has left the
// timeline nothing is added, and after a session change nothing is touched.
void ConversationSendingHolder::updateLocalText(
    const ImMessage &localCopy, ImMessageDeliveryState outcome, const ConversationPageSessionScope &scope)
{
    if (!m_context.isCurrentSessionScope(scope))
        return;
    ImMessage replaced;
    replaced.id = localCopy.id;
    replaced.conversationKey = localCopy.conversationKey;
    replaced.senderId = localCopy.senderId;
    replaced.text = localCopy.text;
    replaced.sentAt = localCopy.sentAt;
    replaced.replyTo = localCopy.replyTo;
    replaced.share = localCopy.share;
    replaced.mentions = localCopy.mentions;
    replaced.isMine = true;
    replaced.kind = ImMessageKind::Text;
    replaced.deliveryState = outcome;
    m_timeline.update([&replaced](ConversationHistoryState &f) {
        for (ImMessage &shown : f.messages) {
            if (shown.id == replaced.id)
                shown = replaced;
        }
    });
}

// True lets the send go on; on false the user has been told, unless the session changed or the
// holder is gone. Groups pass at once because refreshGroupSendAuthorization covers them.
QCoro::Task<bool> ConversationSendingHolder::ensureC2cSendAuthorization()
{
    if (m_context.isGroup())
        co_return true;
    const QPointer<ConversationSendingHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        co_return false;
    const std::shared_ptr<C2cSendAuthorizationRepository> repository
        = m_context.container().read(c2cSendAuthorizationRepositoryProvider);
    bool allowed = false;
    bool checked = false;
    try {
        auto checking = repository->canSendTo(m_context.conversation().targetId);
        allowed = co_await std::move(checking);
        checked = true;
    } catch (...) {
        checked = false;
    }
    if (!self)
        co_return false;
    // A check that could not be made counts as a refusal, so no text goes out on an unknown
    // permission.
    if (!checked) {
        m_links.synchronizeC2cGuardInBackground();
        if (m_context.isCurrentSessionScope(*scope))
            m_context.toast(ConversationPageTexts::kSendNetworkFailed);
        co_return false;
    }
    if (!m_context.isCurrentSessionScope(*scope))
        co_return false;
    m_links.synchronizeC2cGuardInBackground();
    // A terminated conversation outranks a positive answer: allowed and terminated together still
    // refuse the send with a toast. Refused without termination puts a warning notice into the
    // timeline instead.
    const bool terminated = m_context.isC2cTerminated();
    if (allowed && !terminated)
        co_return true;
    if (terminated)
        m_context.toast(ConversationPageTexts::kC2cSendEnded);
    else
        appendC2cSendDeniedNotice();
    co_return false;
}

void ConversationSendingHolder::appendC2cSendDeniedNotice()
{
    ImMessage notice;
    notice.id = newLocalId(QStringLiteral("local-c2c-send-denied:"));
    notice.conversationKey = m_context.conversation();
    notice.text = ConversationPageTexts::kNotFriendNotice;
    notice.sentAt = m_context.now();
    notice.kind = ImMessageKind::System;
    notice.isWarningNotice = true;
    notice.deliveryState = ImMessageDeliveryState::Unknown;
    m_timeline.mergeIn({ notice });
    m_timeline.scrollToBottom();
}

// An empty result permits the send; a text is the reason for refusing it. Reading the group's
// receipt setting doubles as the permission check, since a failed read refuses the send.
QCoro::Task<std::optional<QString>> ConversationSendingHolder::refreshGroupSendAuthorization()
{
    if (!m_context.isGroup())
        co_return std::nullopt;
    const std::optional<qint64> chatGroupId = m_context.args().chatGroupId;
    // Group ids start at 1, so a missing id or 0 is refused before any request.
    if (!chatGroupId || *chatGroupId < 1)
        co_return ConversationPageTexts::kGroupEntryIncomplete;
    const QPointer<ConversationSendingHolder> self(this);
    const auto scope = m_context.currentSessionScope();
    if (!scope)
        co_return ConversationPageTexts::kGroupSendSessionChanged;
    const QString imGroupId = m_context.conversation().targetId.trimmed();
    const std::shared_ptr<GroupSendAuthorizationRepository> repository
        = m_context.container().read(groupSendAuthorizationRepositoryProvider);
    bool enabled = true;
    std::optional<QString> failure;
    try {
        auto reading = repository->readReceiptsEnabled(*chatGroupId, imGroupId);
        enabled = co_await std::move(reading);
    } catch (const ApiException &api) {
        // Business and unauthorized errors carry a message meant for display; other failures get a
        // general text.
        failure = api.type() == ApiExceptionType::business || api.type() == ApiExceptionType::unauthorized
            ? api.message()
            : ConversationPageTexts::kGroupSendSettingsUnknown;
    } catch (...) {
        failure = ConversationPageTexts::kGroupSendSettingsUnknown;
    }
    if (!self)
        co_return ConversationPageTexts::kGroupSendSessionChanged;
    if (failure)
        co_return failure;
    if (!m_context.isCurrentSessionScope(*scope))
        co_return ConversationPageTexts::kGroupSendSessionChanged;
    // Checked after the request, so a group left or dissolved during the wait is still caught.
    if (const GroupAccessEndRef end = m_context.groupAccessEnd())
        co_return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
    // Applied before returning, so the client has the current setting when send hands over the
    // text.
    m_context.chatClient()->setGroupReadReceiptsEnabled(imGroupId, enabled);
    co_return std::nullopt;
}

QCoro::Task<void> ConversationSendingHolder::showSendFailureAfterRecheck(
    ConversationPageSessionScope scope, std::exception_ptr error)
{
    const QPointer<ConversationSendingHolder> self(this);
    std::optional<QString> reason;
    if (m_context.isCurrentSessionScope(scope)) {
        // Copied to a local because the running task may use what the function object captured,
        // while the holder and its links can go away during the wait.
        const auto recheckRelationshipAfterFailure = m_links.recheckRelationshipAfterFailure;
        auto rechecking = recheckRelationshipAfterFailure(scope);
        reason = co_await std::move(rechecking);
        if (!self)
            co_return;
    }
    // A reason found by the recheck, such as a closed conversation, takes precedence over the text
    // of the failure itself.
    if (m_context.isCurrentSessionScope(scope))
        m_context.toast(reason ? *reason : sendFailureMessage(error));
}

QString ConversationSendingHolder::messageFailureText(const QString &localId) const
{
    // An unknown id and a failure without a code both yield an empty optional, which gives the
    // general text alone. Code 80001 gives the moderation text followed by the prefix and 80001;
    // code 42 would give the general text with 42.
    const std::optional<qint64> code = state().failureCodes.value(localId);
    QString body = code == 80001 ? ConversationPageTexts::kFailureModeration : ConversationPageTexts::kFailureUnknown;
    if (code)
        body += ConversationPageTexts::kFailureCodePrefix + QString::number(*code);
    return body;
}

QCoro::Task<void> ConversationSendingHolder::showMessageFailure(ImMessage message)
{
    // One dialog at a time: further clicks are ignored until the flag is reset, which also happens
    // when there is no hook or it throws.
    if (state().showingFailure)
        co_return;
    const QPointer<ConversationSendingHolder> self(this);
    const QString body = messageFailureText(message.id);
    const auto hooks = m_sendingHooks;
    update([](ConversationSendingState &f) { f.showingFailure = true; });
    try {
        if (hooks && hooks->showFailure) {
            auto showing = hooks->showFailure(body);
            co_await std::move(showing);
        }
    } catch (...) {
        // The dialog could not be shown; the mark stays and may be clicked again.
    }
    if (self)
        update([](ConversationSendingState &f) { f.showingFailure = false; });
}

// Both conditions are needed. With "local-text:a" mapped to m1 and m2, the id m2 matches only
// while "local-text:a" is still in the given list.
bool ConversationSendingHolder::representsLocally(const QString &serviceId, const QList<ImMessage> &messages) const
{
    const QHash<QString, QSet<QString>> &reported = state().textSendMessageIds;
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
        if (it.value().contains(serviceId) && listsMessageWithId(messages, it.key()))
            return true;
    }
    return false;
}

// Works on the caller's list, not on the timeline's state. The matching ids are collected first
// because the update changes the hash being walked.
void ConversationSendingHolder::dropAnsweredCopies(const QString &serviceId, QList<ImMessage> &messages)
{
    QStringList answered;
    const QHash<QString, QSet<QString>> &reported = state().textSendMessageIds;
    for (auto it = reported.cbegin(); it != reported.cend(); ++it) {
        if (it.value().contains(serviceId))
            answered.append(it.key());
    }
    if (answered.isEmpty())
        return;
    for (const QString &localId : std::as_const(answered))
        messages.removeIf([&localId](const ImMessage &message) { return message.id.trimmed() == localId; });
    update([&answered](ConversationSendingState &f) {
        for (const QString &localId : std::as_const(answered))
            f.textSendMessageIds.remove(localId);
    });
}

// Depends on the pending text id and not on sending, so a media send, which sets just the latter,
// holds nothing back. finishTextSend releases what is held.
bool ConversationSendingHolder::holdEcho(const ImMessage &message)
{
    if (!state().pendingTextSendId)
        return false;
    update([&message](ConversationSendingState &f) { f.heldTextEchoes.append(message); });
    return true;
}

void ConversationSendingHolder::clearHistory()
{
    // The send still running belongs to the cleared history: its wait line must not come up later.
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    // Sending and the pending id are left to the running send, which resets them in
    // finishTextSend; until then a second send is still refused.
    update([](ConversationSendingState &f) {
        f.slowSendNotice = false;
        f.textSendMessageIds.clear();
        f.failureCodes.clear();
        f.heldTextEchoes.clear();
    });
}

void ConversationSendingHolder::teardown()
{
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
}
