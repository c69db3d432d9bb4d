/*
 * Sends text messages, new or retried, and shows what became of them. send() puts a local copy on
 * the page, connects, passes the one-to-one and group permission checks, hands the text to the
 * client, and then swaps the copy for the sent message or marks it failed or unknown. The sending
 * flag admits one text at a time, and the session scope together with historyEpoch decides whether
 * a late result may still change the list. finishTextSend() ends the send and releases that flag.
 * Failure codes are stored by local id and turned into text when the user opens the failure
 * details.
 */
#include "viewmodels/messages/conversation_page_state.h"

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
#include "services/im/im_connection_controller.h"
#include "services/im/im_send_rejected_exception.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "utils/clock.h"
#include "viewmodels/messages/conversation_mention_controller.h"
#include "viewmodels/messages/conversation_page_texts.h"
#include "viewmodels/messages/conversation_sending_hooks.h"

#include <QUuid>

#include <utility>

namespace {

constexpr std::chrono::seconds kSendWaitNoticeDelay { 30 };

QString newLocalId(const QString &prefix)
{
    // The random part keeps local ids apart, and the prefix shows what they stand for, as in
    // "local-text:" followed by a UUID.
    return prefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A failure that says the chat service or the platform could not be reached: the text never left this machine.
bool isSendConnectionFailure(const std::exception_ptr &failure)
{
    // An exception_ptr cannot be inspected directly, so it is thrown again and sorted by type. The
    // four helpers here all work this way and need a pointer that is not null.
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

std::optional<qint64> sendFailureCode(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        // Other exception types have no chat code, so the failure text later appears without a
        // number.
        return chat.code();
    } catch (...) {
        return std::nullopt;
    }
}

bool isSendRejection(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &) {
        return true;
    } catch (...) {
        return false;
    }
}

QString sendFailureMessage(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ImClientException &chat) {
        return chat.message();
    } catch (...) {
        // An exception without a chat message says nothing certain about delivery, hence the
        // unconfirmed wording.
        return ConversationPageTexts::kSendUnconfirmed;
    }
}

} // namespace

void ConversationPageState::setInputController(ConversationMentionController *controller)
{
    m_inputController = controller;
}

void ConversationPageState::setSendingHooks(ConversationSendingHooks hooks)
{
    // Held by shared pointer so that a dialog in progress can keep its hooks while new ones are
    // set.
    m_sendingHooks = std::make_shared<ConversationSendingHooks>(std::move(hooks));
}

bool ConversationPageState::pageCacheInUse() const
{
    return m_container.read(primaryPageCacheProvider.notifier())->isActive();
}

QCoro::Task<void> ConversationPageState::send(std::optional<ImMessage> retry)
{
    const QPointer<ConversationPageState> self(this);
    ConversationMentionPayload payload;
    if (!retry && m_inputController)
        payload = m_inputController->payload();
    // A retry takes its text, reply, mentions and share from the failed message and leaves the
    // input field alone. Without a retry or an input controller the payload stays empty and
    // nothing is sent.
    const QString text = retry ? retry->text : payload.text;
    if (text.isEmpty() || m_fields.sending)
        co_return;
    if (m_fields.showingLocalRecords) {
        Q_EMIT toastRequested(ConversationPageTexts::kSendOffline);
        co_return;
    }
    // A chat known to be ended is refused before a local copy is made, so no failed message is
    // left on the page.
    if (!isGroup() && m_container.read(c2cTerminatedPeersProvider).contains(m_args.conversation.targetId)) {
        Q_EMIT toastRequested(ConversationPageTexts::kC2cSendEnded);
        co_return;
    }
    const auto scope = currentSessionScope();
    if (!scope)
        co_return;
    // Remembered to notice a replaced history. If this is 4 and the field reads 5 when the send
    // returns, the result is not merged into the list.
    const qint64 epoch = m_fields.historyEpoch;

    // A retry keeps its id, and its sentAt below, so the copy still stands for the same message
    // and updateLocalText() finds it.
    const QString localId = retry ? retry->id : newLocalId(QStringLiteral("local-text:"));
    ImSendOptions options;
    if (retry)
        options.replyTo = retry->replyTo;
    else if (m_fields.replyTarget)
        options.replyTo = ImReplyReference::fromMessage(*m_fields.replyTarget);
    options.mentions = retry ? retry->mentions : payload.mentions;
    if (retry)
        options.share = retry->share;

    ImMessage localCopy;
    localCopy.id = localId;
    localCopy.conversationKey = m_args.conversation;
    localCopy.text = text;
    localCopy.sentAt = retry ? retry->sentAt : m_clock.now();
    localCopy.isMine = true;
    localCopy.kind = ImMessageKind::Text;
    localCopy.replyTo = options.replyTo;
    localCopy.share = options.share;
    localCopy.mentions = options.mentions;
    localCopy.deliveryState = ImMessageDeliveryState::Sending;

    // Reported by the client while it works; shared with the callback, which may be called after a failure.
    const auto clientTook = std::make_shared<bool>(false);
    // With the page cache active, a new text stays in the input until the permission checks have
    // passed, so it can survive a lost connection. Without the cache the input is cleared right
    // away. inputCleared therefore starts as false only for a new text with the cache on.
    const bool pageCacheOn = pageCacheInUse();
    bool inputCleared = retry.has_value() || !pageCacheOn;
    // The user can go on typing or choose another reply during the checks; the snapshots show
    // whether the input still holds what is being sent.
    const QString inputSnapshot = m_inputController ? m_inputController->text() : QString();
    const std::optional<ImMessage> replySnapshot = m_fields.replyTarget;

    m_fields.pendingTextSendId = localId;
    // Starts empty and is filled with the message ids that the client reports for this send.
    m_fields.textSendMessageIds.insert(localId, {});
    startSendWait();
    const bool clearNow = !retry && !pageCacheOn;
    if (clearNow && m_inputController)
        m_inputController->clear();
    update([this, clearNow, &localCopy](ConversationPageFields &f) {
        f.sending = true;
        if (clearNow)
            f.replyTarget.reset();
        f.messages = mergeMessages({ localCopy });
    });
    scrollToBottom();

    std::exception_ptr failure;
    try {
        const std::shared_ptr<ImConnectionController> controller = connection();
        auto connecting = controller->ensureConnected();
        co_await std::move(connecting);
        if (!self)
            co_return;
        requireCurrentSessionScope(*scope, false);

        auto authorizing = ensureC2cSendAuthorization();
        const bool allowed = co_await std::move(authorizing);
        if (!self)
            co_return;
        if (!allowed) {
            // ensureC2cSendAuthorization() has shown its own toast or notice where one is due, so
            // the copy is only marked here.
            updateLocalText(localCopy, ImMessageDeliveryState::Failed, *scope);
        } else {
            requireCurrentSessionScope(*scope, false);
            auto readingGroup = refreshGroupSendAuthorization();
            const std::optional<QString> reason = co_await std::move(readingGroup);
            if (!self)
                co_return;
            requireCurrentSessionScope(*scope, false);
            // A reason means the group send is refused: the text is not handed to the client, and
            // the reason itself becomes the toast.
            if (reason) {
                updateLocalText(localCopy, ImMessageDeliveryState::Failed, *scope);
                if (m_attached)
                    Q_EMIT toastRequested(*reason);
            } else if (m_fields.historyEpoch == epoch) {
                // Clears the input and the reply target separately, each only if it still matches
                // its snapshot, so a draft changed in the meantime is kept.
                if (!retry && pageCacheOn) {
                    if (m_inputController && m_inputController->text() == inputSnapshot)
                        m_inputController->clear();
                    if (m_fields.replyTarget == replySnapshot)
                        update([](ConversationPageFields &f) { f.replyTarget.reset(); });
                    // From here on a connection failure may no longer withdraw the local copy,
                    // because it may be the only place where the text is left.
                    inputCleared = true;
                }
                // The flag is set before the page is tested, since any report shows that the
                // client has taken the text, even one without an id or for a page already gone.
                // The shared flag stays valid after this coroutine has ended.
                ImMediaSendUpdateCallback onUpdate = [self, localId, clientTook](const ImMediaSendUpdate &report) {
                    *clientTook = true;
                    if (!self || !report.messageId)
                        return;
                    const QString reported = report.messageId->trimmed();
                    // Uses find() rather than insert, so a late report cannot bring back an entry
                    // that was removed when the send finished.
                    auto entry = self->m_fields.textSendMessageIds.find(localId);
                    if (!reported.isEmpty() && entry != self->m_fields.textSendMessageIds.end())
                        entry->insert(reported);
                };
                const std::shared_ptr<ImChatClient> client = chatClient();
                auto sending = client->sendTrackedText(m_args.conversation, text, std::move(onUpdate), options);
                const ImMessage sent = co_await std::move(sending);
                if (!self)
                    co_return;
                // The local copy is removed by its local id before the sent message is merged in,
                // because the two can carry different ids and would otherwise both be shown.
                if (isCurrentSessionScope(*scope) && m_fields.historyEpoch == epoch) {
                    m_fields.textSendMessageIds.remove(localId);
                    update([this, &localId, &sent](ConversationPageFields &f) {
                        f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
                        f.messages = mergeMessages({ sent });
                    });
                }
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }

    std::exception_ptr handlingFailure;
    if (failure && m_fields.historyEpoch == epoch && isCurrentSessionScope(*scope)) {
        try {
            // Kept under the local id, where messageFailureText() looks it up.
            m_fields.failureCodes.insert(localId, sendFailureCode(failure));
            // Withdraws the copy only when the text is still in the input and the client has
            // reported nothing. If connecting fails as transient with the cache on, the message
            // disappears and the draft stays; with the cache off, the same failure leaves a failed
            // message to retry.
            if (!inputCleared && !*clientTook && !retry && isSendConnectionFailure(failure)) {
                update([&localId](ConversationPageFields &f) {
                    f.messages.removeIf([&localId](const ImMessage &shown) { return shown.id == localId; });
                    f.textSendMessageIds.remove(localId);
                    f.failureCodes.remove(localId);
                });
                Q_EMIT toastRequested(ConversationPageTexts::kSendOffline);
            } else {
                // Failed means the text was not accepted: the client had not reported taking it,
                // or it was rejected outright. After a report, other errors leave open whether it
                // was delivered, hence Unknown.
                const ImMessageDeliveryState state = !*clientTook || isSendRejection(failure)
                    ? ImMessageDeliveryState::Failed
                    : ImMessageDeliveryState::Unknown;
                updateLocalText(localCopy, state, *scope);
                auto showing = showSendFailureAfterRecheck(*scope, failure);
                co_await std::move(showing);
                if (!self)
                    co_return;
            }
        } catch (...) {
            // Saved instead of thrown on at once, so that finishTextSend() still clears the
            // sending flag before the error reaches the caller.
            handlingFailure = std::current_exception();
        }
    }
    if (!self)
        co_return;
    finishTextSend(*scope, epoch);
    if (handlingFailure)
        std::rethrow_exception(handlingFailure);
}

void ConversationPageState::finishTextSend(const ConversationPageSessionScope &scope, qint64 epoch)
{
    // The timer stops first, so the slow-send notice cannot appear once the send is over.
    finishSendWait();
    m_fields.pendingTextSendId.reset();
    if (isCurrentSessionScope(scope)) {
        update([this, epoch](ConversationPageFields &f) {
            // Echoes held back during the send join the list only if the history is still the one
            // the send began with. They are cleared at the end in either case, so none reach the
            // next send.
            if (f.historyEpoch == epoch && !f.heldTextEchoes.isEmpty())
                f.messages = mergeMessages(f.heldTextEchoes);
            f.sending = false;
        });
    } else if (m_attached) {
        update([](ConversationPageFields &f) { f.sending = false; });
    } else {
        // A detached page is not notified, but the flag must still fall or the next send would
        // return at once.
        m_fields.sending = false;
    }
    m_fields.heldTextEchoes.clear();
}

void ConversationPageState::startSendWait()
{
    // Stops the timer of an earlier send before it is replaced, so that its timeout cannot raise
    // the notice for this one.
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    m_fields.slowSendNotice = false;
    m_sendWaitTimer = m_clock.createTimer();
    connect(m_sendWaitTimer.get(), &ClockTimer::timeout, this, [this] {
        if (m_attached && m_fields.sending)
            update([](ConversationPageFields &f) { f.slowSendNotice = true; });
    });
    // A send that ends within 30 seconds stops the timer and shows no notice.
    m_sendWaitTimer->start(kSendWaitNoticeDelay, true);
}

void ConversationPageState::finishSendWait()
{
    if (m_sendWaitTimer)
        m_sendWaitTimer->stop();
    // Calls update() only when an attached page is showing the notice; otherwise the field is
    // reset without one.
    if (m_fields.slowSendNotice && m_attached)
        update([](ConversationPageFields &f) { f.slowSendNotice = false; });
    else
        m_fields.slowSendNotice = false;
}

void ConversationPageState::updateLocalText(
    const ImMessage &localCopy, ImMessageDeliveryState state, const ConversationPageSessionScope &scope)
{
    if (!isCurrentSessionScope(scope))
        return;
    // Builds a new message from chosen fields, so a field not copied here falls back to its
    // default.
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
    replaced.deliveryState = state;
    update([&replaced](ConversationPageFields &f) {
        // Replaces a matching entry and adds nothing, so a copy that has meanwhile left the list
        // does not come back.
        for (ImMessage &shown : f.messages) {
            if (shown.id == replaced.id)
                shown = replaced;
        }
    });
}

QCoro::Task<bool> ConversationPageState::ensureC2cSendAuthorization()
{
    // Groups have their own check in refreshGroupSendAuthorization(), which send() runs next.
    if (isGroup())
        co_return true;
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope)
        co_return false;
    const std::shared_ptr<C2cSendAuthorizationRepository> repository
        = m_container.read(c2cSendAuthorizationRepositoryProvider);
    bool allowed = false;
    bool checked = false;
    try {
        auto checking = repository->canSendTo(m_args.conversation.targetId);
        allowed = co_await std::move(checking);
        // Separates a refusal from a check that could not be made: allowed is false in both cases,
        // but the first explains the relationship and the second reports a network failure.
        checked = true;
    } catch (...) {
        checked = false;
    }
    if (!self)
        co_return false;
    if (!checked) {
        synchronizeC2cGuardInBackground();
        if (isCurrentSessionScope(*scope))
            Q_EMIT toastRequested(ConversationPageTexts::kSendNetworkFailed);
        co_return false;
    }
    if (!isCurrentSessionScope(*scope))
        co_return false;
    synchronizeC2cGuardInBackground();
    // An ended chat outweighs a positive answer: with allowed true and terminated true the send is
    // still refused, with the ended message. With allowed false and terminated false, the notice
    // is added to the conversation instead.
    const bool terminated = isC2cTerminated();
    if (allowed && !terminated)
        co_return true;
    if (terminated)
        Q_EMIT toastRequested(ConversationPageTexts::kC2cSendEnded);
    else
        appendC2cSendDeniedNotice();
    co_return false;
}

void ConversationPageState::appendC2cSendDeniedNotice()
{
    // A local system message that takes its place in the list by time. Its new id keeps it apart
    // from earlier notices of the same kind.
    ImMessage notice;
    notice.id = newLocalId(QStringLiteral("local-c2c-send-denied:"));
    notice.conversationKey = m_args.conversation;
    notice.text = ConversationPageTexts::kNotFriendNotice;
    notice.sentAt = m_clock.now();
    notice.kind = ImMessageKind::System;
    notice.isWarningNotice = true;
    notice.deliveryState = ImMessageDeliveryState::Unknown;
    update([this, &notice](ConversationPageFields &f) { f.messages = mergeMessages({ notice }); });
    scrollToBottom();
}

QCoro::Task<std::optional<QString>> ConversationPageState::refreshGroupSendAuthorization()
{
    // An empty result means the send may go ahead; a text is the reason for refusing it.
    if (!isGroup())
        co_return std::nullopt;
    if (!m_args.chatGroupId || *m_args.chatGroupId < 1)
        co_return ConversationPageTexts::kGroupEntryIncomplete;
    const QPointer<ConversationPageState> self(this);
    const auto scope = currentSessionScope();
    if (!scope)
        co_return ConversationPageTexts::kGroupSendSessionChanged;
    const QString imGroupId = m_args.conversation.targetId.trimmed();
    const std::shared_ptr<GroupSendAuthorizationRepository> repository
        = m_container.read(groupSendAuthorizationRepositoryProvider);
    // The receipt setting is read anew before each group send, and a failed read refuses the send.
    // The initial true is not used in that case, as the failure returns first.
    bool enabled = true;
    std::optional<QString> failure;
    try {
        auto reading = repository->readReceiptsEnabled(*m_args.chatGroupId, imGroupId);
        enabled = co_await std::move(reading);
    } catch (const ApiException &api) {
        // Business and unauthorized errors carry a message fit for the user. Other types, such as
        // a timeout, get the general text about unknown settings.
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
    if (!isCurrentSessionScope(*scope))
        co_return ConversationPageTexts::kGroupSendSessionChanged;
    // Checked after the read, because access to the group may have ended during the wait; this
    // refuses the send even though the read succeeded.
    if (const GroupAccessEndRef end = groupAccessEnd())
        co_return end->dissolved ? ConversationPageTexts::kGroupDissolved : ConversationPageTexts::kGroupLeft;
    // Set on the client before send() passes it the text, since send() awaits this method first.
    chatClient()->setGroupReadReceiptsEnabled(imGroupId, enabled);
    co_return std::nullopt;
}

QCoro::Task<void> ConversationPageState::showSendFailureAfterRecheck(
    ConversationPageSessionScope scope, std::exception_ptr error)
{
    const QPointer<ConversationPageState> self(this);
    std::optional<QString> reason;
    if (isCurrentSessionScope(scope)) {
        auto rechecking = recheckRelationshipAfterFailure(scope);
        // A reason found by the recheck, if there is one, replaces the message of the original
        // error.
        reason = co_await std::move(rechecking);
        if (!self)
            co_return;
    }
    // The recheck may have taken a while, so the session is compared again before the toast.
    if (isCurrentSessionScope(scope))
        Q_EMIT toastRequested(reason ? *reason : sendFailureMessage(error));
}

QString ConversationPageState::messageFailureText(const QString &localId) const
{
    // An id without a stored code gives an empty optional and the unknown text alone. Code 80001
    // gives the moderation text followed by the prefix and 80001; another code gives the unknown
    // text with its own number.
    const std::optional<qint64> code = m_fields.failureCodes.value(localId);
    QString body = code == 80001 ? ConversationPageTexts::kFailureModeration : ConversationPageTexts::kFailureUnknown;
    if (code)
        body += ConversationPageTexts::kFailureCodePrefix + QString::number(*code);
    return body;
}

QCoro::Task<void> ConversationPageState::showMessageFailure(ImMessage message)
{
    if (m_fields.showingFailure)
        co_return;
    const QPointer<ConversationPageState> self(this);
    const QString body = messageFailureText(message.id);
    // This copy keeps the hooks and their callback alive while the dialog is open, even if
    // setSendingHooks() replaces them.
    const auto hooks = m_sendingHooks;
    m_fields.showingFailure = true;
    try {
        if (hooks && hooks->showFailure) {
            auto showing = hooks->showFailure(body);
            co_await std::move(showing);
        }
    } catch (...) {
        // The dialog could not be shown; the mark stays and may be clicked again.
    }
    // Cleared after the dialog closes, fails or was not available, so that the next click is
    // accepted again.
    if (self)
        m_fields.showingFailure = false;
}
