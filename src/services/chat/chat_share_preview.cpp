/*
 * Turns a share token into a preview for the cards that watch it. Signed-out sessions and
 * malformed tokens are answered before a request is queued; other tokens go through the session's
 * shared loader, which limits how many run at once. Each value has its own cancel token, triggered
 * by disposal or by the time limit.
 */
#include "services/chat/chat_share_preview.h"

#include "api/chat/chat_preview_repository_providers.h"
#include "async/with_timeout.h"
#include "models/chat/chat_share_reference.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "services/chat/chat_share_preview_loader.h"
#include "services/chat/preview_session.h"

// The watched session value is discarded: watching it serves only to replace the loader, and its
// queue, when the user, generation or sign-in state changes.
const Provider<std::shared_ptr<ChatSharePreviewLoader>> chatSharePreviewLoaderProvider
    = Provider<std::shared_ptr<ChatSharePreviewLoader>>::autoDispose(
        "chatSharePreviewLoaderProvider", [](Ref &ref) -> std::shared_ptr<ChatSharePreviewLoader> {
            (void)ref.watch(select(sessionStoreProvider, &PreviewSession::of));
            return std::make_shared<ChatSharePreviewLoader>(ref.watch(chatSharePreviewRepositoryProvider));
        });

const AsyncProviderFamily<std::optional<ChatSharePreview>, QString> chatSharePreviewProvider
    = AsyncProviderFamily<std::optional<ChatSharePreview>, QString>::autoDispose("chatSharePreviewProvider",
        [](Ref ref, QString token) -> QCoro::Task<std::optional<ChatSharePreview>> {
            const PreviewSession session = ref.watch(select(sessionStoreProvider, &PreviewSession::of));
            if (!session.authenticated || !ChatShareReference::isShareToken(token))
                co_return std::nullopt;
            // Disposal (the last card gone) cancels; a card coming back builds the value, and its request, anew.
            const CancelTokenPtr cancelToken = CancelToken::create();
            ref.onDispose([cancelToken] { cancelToken->cancel(QStringLiteral("share preview no longer shown")); });
            const std::shared_ptr<ChatSharePreviewLoader> loader = ref.watch(chatSharePreviewLoaderProvider);
            try {
                // The limit covers the wait in the loader's queue as well as the run, since the
                // loader sets none itself: a request that queued for 4 s has 1 s left.
                auto loading = withTimeout(loader->load(token, cancelToken), kChatSharePreviewTimeout);
                co_return co_await std::move(loading);
            } catch (const TimeoutError &) {
                // Cancelling takes a request that still waits out of the queue, so it does not use
                // a running slot later for an answer nobody awaits.
                cancelToken->cancel(QStringLiteral("share preview time limit"));
            } catch (...) {
            }
            co_return std::nullopt;
        });
