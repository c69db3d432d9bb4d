#include "viewmodels/messages/conversation_page_state.h"

#include "api/client/api_exception.h"
#include "api/share/share_repository.h"
#include "api/share/share_repository_providers.h"
#include "async/fire_and_forget.h"
#include "constants/routes/app_routes.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/chat/chat_link_opener.h"
#include "services/chat/chat_link_providers.h"
#include "utils/action_guard.h"
#include "viewmodels/messages/chat_link_open_result_message.h"
#include "viewmodels/messages/conversation_message_action.h"
#include "viewmodels/messages/conversation_message_action_overlay_controller.h"
#include "viewmodels/messages/conversation_message_action_rules.h"
#include "viewmodels/messages/conversation_page_texts.h"

namespace {

const QString kLoginLocation = QStringLiteral("/login");

std::optional<QString> sharedContentPath(const ShareTarget &target)
{
    if (target.id < 1)
        return std::nullopt;
    if (target.type == QLatin1String("post"))
        return AppRoutes::postDetailPath(target.id);
    if (target.type == QLatin1String("community"))
        return AppRoutes::communityDetailPath(target.id);
    if (target.type == QLatin1String("creator"))
        return AppRoutes::creatorDetailPath(target.id);
    return std::nullopt;
}

QCoro::Task<void> noChatLinkOpening()
{
    co_return;
}

} // namespace

void ConversationPageState::setLinkHosts(ExternalLinkConfirmation confirmation, LinkRoutePusher pusher)
{
    m_externalLinkConfirmation = std::move(confirmation);
    m_linkRoutePusher = std::move(pusher);
}

QList<ConversationMessageAction> ConversationPageState::linkActions(
    const std::optional<ChatMessageLink> &link, const ImMessage &message)
{
    if (!link)
        return {};
    const QPointer<ConversationPageState> self(this);
    const ChatMessageLink chosen = *link;
    return {
        { ConversationMessageActionIcon::OpenInNew, conversationMessageActionLabel(ConversationMessageActionKind::OpenLink),
            [self, chosen, message] {
                if (self)
                    fireAndForget(self->openChatLink(chosen, message));
            } },
        { ConversationMessageActionIcon::Link, conversationMessageActionLabel(ConversationMessageActionKind::CopyLink),
            [self, chosen] {
                if (self)
                    fireAndForget(self->copyChatLink(chosen));
            } },
    };
}

QCoro::Task<void> ConversationPageState::copyChatLink(ChatMessageLink link)
{
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ActionGuard> guard = m_copyLinkGuard;
    auto copying = guard->run([self, text = link.text] {
        const bool copied = AppClipboard::setText(text);
        if (self && self->isAttached())
            Q_EMIT self->toastRequested(copied ? ConversationPageTexts::kChatLinkCopied : ConversationPageTexts::kMessageCopyFailed);
    });
    co_await std::move(copying);
}

QCoro::Task<void> ConversationPageState::openChatLink(ChatMessageLink link, ImMessage message)
{
    if (!m_attached || !m_routeCurrent)
        co_return;
    const QPointer<ConversationPageState> self(this);
    const std::shared_ptr<ActionGuard> guard = m_openLinkGuard;
    // The guard takes a function that starts the opening; the opening itself is a member coroutine, so nothing
    // it needs lives in a lambda's captures.
    auto opening = guard->run([self, link, message]() -> QCoro::Task<void> {
        if (!self)
            return noChatLinkOpening();
        return self->runChatLinkOpening(link, message);
    });
    co_await std::move(opening);
}

bool ConversationPageState::linkStillActive(const SessionIdentity &identity) const
{
    return m_attached && m_container.read(sessionIdentityProvider) == identity;
}

QCoro::Task<void> ConversationPageState::runChatLinkOpening(ChatMessageLink link, ImMessage message)
{
    const QPointer<ConversationPageState> self(this);
    dismissMessageActions();
    const SessionIdentity identity = m_container.read(sessionIdentityProvider);
    const auto stillActive = [self, identity] { return self && self->linkStillActive(identity); };
    const ChatLinkPolicy policy = m_container.read(chatLinkPolicyProvider);
    const std::optional<QString> token = policy.shareToken(link);
    const std::optional<QString> contentPath = policy.contentSharePath(message, link);
    std::optional<QString> path = contentPath ? contentPath : policy.detailPath(link.uri);

    if (!token && !path) {
        // An official site opens at once; any other after the outside-site warning.
        const std::shared_ptr<ChatLinkOpener> opener = m_container.read(chatLinkOpenerProvider);
        ChatLinkOpenResult result = ChatLinkOpenResult::Ignored;
        if (policy.isOfficial(link.uri)) {
            auto launching = opener->open(link.text);
            result = co_await std::move(launching);
        } else if (m_externalLinkConfirmation) {
            const QString text = link.text;
            auto confirming = m_externalLinkConfirmation(link.uri, stillActive, [opener, text] {
                return opener->open(text, true);
            });
            result = co_await std::move(confirming);
        }
        if (!stillActive())
            co_return;
        if (const std::optional<QString> notice = chatLinkOpenResultMessage(result))
            Q_EMIT toastRequested(*notice);
        co_return;
    }

    if (!m_container.read(sessionStoreProvider).isAuthenticated()) {
        if (m_linkRoutePusher) {
            auto pushing = m_linkRoutePusher(kLoginLocation);
            co_await std::move(pushing);
        }
        co_return;
    }

    if (token && !contentPath) {
        std::optional<ShareTarget> target;
        std::optional<QString> failureText;
        try {
            auto resolving = m_container.read(shareRepositoryProvider)->resolveTarget(*token);
            target = co_await std::move(resolving);
        } catch (const ApiException &failure) {
            failureText = failure.type() == ApiExceptionType::connection || failure.type() == ApiExceptionType::timeout
                ? ConversationPageTexts::kShareLoadOffline
                : ConversationPageTexts::kShareLoadFailed;
        } catch (...) {
            failureText = ConversationPageTexts::kShareLoadFailed;
        }
        if (failureText) {
            if (stillActive())
                Q_EMIT toastRequested(*failureText);
            co_return;
        }
        if (!stillActive() || !self->m_routeCurrent)
            co_return;
        path = sharedContentPath(*target);
    }

    if (!path) {
        if (stillActive())
            Q_EMIT toastRequested(ConversationPageTexts::kShareUnsupported);
        co_return;
    }
    if (stillActive() && m_linkRoutePusher) {
        auto pushing = m_linkRoutePusher(*path);
        co_await std::move(pushing);
    }
}
