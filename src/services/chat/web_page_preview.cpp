/*
 * Turns a URL text into a web page preview for the cards that watch it. The sign-in state, the
 * length and the preview rule are checked first, so a refused URL takes no place in the loader's
 * bounded queue. Accepted ones go through the session's shared loader with a cancel token tied to
 * this value's disposal.
 */
#include "services/chat/web_page_preview.h"

#include "api/chat/chat_preview_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "services/chat/preview_session.h"
#include "services/chat/web_page_preview_loader.h"
#include "utils/chat_message_links.h"

#include <QRegularExpression>


// Watching the session without using its value gives a new session an empty queue, so its previews
// do not wait behind those of the previous one.
const Provider<std::shared_ptr<WebPagePreviewLoader>> webPagePreviewLoaderProvider
    = Provider<std::shared_ptr<WebPagePreviewLoader>>::autoDispose(
        "webPagePreviewLoaderProvider", [](Ref &ref) -> std::shared_ptr<WebPagePreviewLoader> {
            (void)ref.watch(select(sessionStoreProvider, &PreviewSession::of));
            return std::make_shared<WebPagePreviewLoader>(ref.watch(webPagePreviewRepositoryProvider));
        });

const AsyncProviderFamily<std::optional<WebPagePreview>, QString> webPagePreviewProvider
    = AsyncProviderFamily<std::optional<WebPagePreview>, QString>::autoDispose("webPagePreviewProvider",
        [](Ref ref, QString url) -> QCoro::Task<std::optional<WebPagePreview>> {
            const PreviewSession session = ref.watch(select(sessionStoreProvider, &PreviewSession::of));
            // The length is tested before the text is parsed. It counts UTF-16 units, and a URL of
            // exactly 2048 still passes.
            if (!session.authenticated || url.size() > kWebPagePreviewMaxUrlLength)
                co_return std::nullopt;
            // The parsed address serves only for the checks; the loader below receives the
            // original text.
            const std::optional<QUrl> uri = chatWebUri(url);
            if (!uri || !canPreviewWebPage(*uri))
                co_return std::nullopt;
            // The value goes when its last card does: disposal cancels the request, a returning card loads anew.
            const CancelTokenPtr cancelToken = CancelToken::create();
            ref.onDispose([cancelToken] { cancelToken->cancel(QStringLiteral("web preview no longer shown")); });
            const std::shared_ptr<WebPagePreviewLoader> loader = ref.watch(webPagePreviewLoaderProvider);
            // No time limit or catch is needed here: the loader's queue limits each run and turns
            // failures into nothing. Its limit starts with the run, so time spent waiting does not
            // count.
            auto loading = loader->load(url, cancelToken);
            co_return co_await std::move(loading);
        });
