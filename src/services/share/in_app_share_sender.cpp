/*
 * Carries one share through the entry checks, the connection, the permission lookup and a
 * time-limited send, and turns whatever happened into a result with its text. send() guards the
 * entry and owns m_busy, while run() does the awaiting work on copies in its own frame. After each
 * wait isCurrent is asked before the outcome is looked at, so a changed session takes precedence
 * even over a successful send. Exceptions are caught first and sorted after the try block.
 */
#include "services/share/in_app_share_sender.h"

#include "api/client/api_exception.h"
#include "async/timeout_error.h"
#include "async/with_timeout.h"
#include "models/share/chat_share_recipient.h"
#include "models/share/share_link.h"
#include "services/im/im_send_rejected_exception.h"
#include "utils/text.h"

#include <QScopeGuard>

namespace {

ChatShareSendResult shareResult(ChatShareSendState state, const QString &message)
{
    return ChatShareSendResult { state, message };
}

ChatShareSendResult shareSessionChanged()
{
    return shareResult(ChatShareSendState::sessionChanged, InAppShareSender::kSessionChangedText);
}

} // namespace

InAppShareSender::InAppShareSender(Operations operations, std::chrono::milliseconds sendLimit, Clock &clock)
    : m_operations(std::move(operations))
    , m_sendLimit(sendLimit)
    , m_clock(clock)
{
}

QCoro::Task<ChatShareSendResult> InAppShareSender::send(
    CurrentTest isCurrent, ShareLink link, ChatShareRecipient recipient)
{
    // Asked before the busy check, so a caller from an old session gets sessionChanged even while
    // another send is running.
    if (!isCurrent())
        co_return shareSessionChanged();
    if (m_busy)
        co_return shareResult(ChatShareSendState::failed, kBusyText);
    // The trimmed text serves the emptiness check: a link made of blanks is refused, while run()
    // receives shareUrl as it was given.
    const QString text = Text::trim(link.shareUrl);
    if (!recipient.isValid() || text.isEmpty())
        co_return shareResult(ChatShareSendState::failed, kIncompleteText);
    // The sender stays alive until its run ends, also when its provider moved on meanwhile.
    const std::shared_ptr<InAppShareSender> self = shared_from_this();
    // Nothing is awaited between the busy check and this line, so a second call on the same thread
    // cannot slip in between.
    m_busy = true;
    // The guard clears the flag on a normal return, on an exception and when the coroutine is
    // destroyed while suspended; without it one broken send would block all later ones.
    const auto idle = qScopeGuard([self] { self->m_busy = false; });
    auto running = run(std::move(isCurrent), link.shareUrl, std::move(recipient));
    co_return co_await std::move(running);
}

QCoro::Task<ChatShareSendResult> InAppShareSender::run(CurrentTest isCurrent, QString text, ChatShareRecipient recipient)
{
    // The operations a run calls live in its own frame, whatever happens to the sender's meanwhile.
    const Operations operations = m_operations;
    // Shared with the update callback, which may be called after a timeout has ended this run,
    // when a plain local would be gone.
    auto handedOver = std::make_shared<bool>(false);
    bool timedOut = false;
    std::exception_ptr failure;
    try {
        auto connecting = operations.ensureConnected();
        co_await std::move(connecting);
        if (!isCurrent())
            co_return shareSessionChanged();
        if (recipient.key.kind == ImConversationKind::C2c) {
            auto asking = operations.canSendTo(recipient.key.targetId);
            const bool allowed = co_await std::move(asking);
            if (!isCurrent())
                co_return shareSessionChanged();
            if (!allowed)
                co_return shareResult(ChatShareSendState::failed, kPeerRefusedText);
        } else {
            auto reading = operations.readReceiptsEnabled(*recipient.groupId, recipient.key.targetId);
            const bool receipts = co_await std::move(reading);
            if (!isCurrent())
                co_return shareSessionChanged();
            // Unlike a refusal by a one-to-one peer, a false value does not stop the send. It is
            // recorded first, so the chat client has the group's setting when the text goes out.
            operations.recordReadReceipts(recipient.key.targetId, receipts);
        }
        if (!isCurrent())
            co_return shareSessionChanged();
        // The chat client reports its first update once the message was created for sending.
        ImMediaSendUpdateCallback onUpdate = [handedOver](const ImMediaSendUpdate &) { *handedOver = true; };
        auto sending = operations.sendTrackedText(recipient.key, text, std::move(onUpdate), ImSendOptions {});
        // The limit covers the send alone: with the default of 20 s, a connection that took 15 s
        // still leaves the send its full 20 s.
        auto bounded = withTimeout(std::move(sending), m_clock, m_sendLimit, QStringLiteral("in-app share send"));
        const ImMessage message = co_await std::move(bounded);
        if (!isCurrent())
            co_return shareSessionChanged();
        switch (message.deliveryState) {
        case ImMessageDeliveryState::Sent:
            co_return shareResult(ChatShareSendState::sent, kSentText);
        case ImMessageDeliveryState::Failed:
            co_return shareResult(ChatShareSendState::failed, kDeliveryFailedText);
        // Any state but Sent and Failed leaves the delivery unsettled, so it is not presented as a
        // failure.
        default:
            co_return shareResult(ChatShareSendState::unknown, kUnknownText);
        }
    } catch (const TimeoutError &) {
        timedOut = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!isCurrent())
        co_return shareSessionChanged();
    // Must come before the rethrow below: after a timeout `failure` is empty, and rethrowing an
    // empty exception pointer is undefined behaviour.
    if (timedOut)
        co_return shareResult(ChatShareSendState::unknown, kUnknownText);
    bool rejected = false;
    QString apiMessage;
    try {
        // Rethrown to sort the failure by type. Only an ApiException contributes its own message;
        // other types leave apiMessage empty, which selects the general text at the end.
        std::rethrow_exception(failure);
    } catch (const ImSendRejectedException &) {
        rejected = true;
    } catch (const ApiException &api) {
        apiMessage = api.message();
    } catch (...) {
    }
    // A connection lost after the first update gives handedOver true and rejected false, hence
    // unknown. An ImSendRejectedException after the same update is a definite refusal, hence
    // failed. An error in canSendTo() comes before any update, so it is failed too.
    if (*handedOver && !rejected)
        co_return shareResult(ChatShareSendState::unknown, kUnknownText);
    co_return shareResult(ChatShareSendState::failed, apiMessage.isEmpty() ? kSendFailedText : apiMessage);
}
