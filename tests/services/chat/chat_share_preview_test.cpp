/*
 * Checks share previews at three levels: decoding a server answer, fetching it over HTTP, and
 * providing it to cards in a chat. Decoding sorts an answer into public, restricted or
 * unavailable. The provider tests replace the repository with a scripted one whose calls stay open
 * until a test answers them, which makes queueing, cancellation and timeouts visible. A card is a
 * subscription: it starts the load, and dropping it withdraws a load that is still waiting. Being
 * signed out, an invalid token, a failure and a timeout all look the same to a card, namely no
 * value.
 */
#include "services/chat/chat_share_preview.h"

#include "api/chat/chat_preview_repository_providers.h"
#include "api/chat/network_chat_share_preview_repository.h"
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "scripted_preview_repositories.h"
#include "services/chat/chat_share_preview_loader.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;

const QString kShareToken = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJ0123_-9"); // 43

// Pads the index with zeros to the 43 characters of a share token, so each index gives a valid
// token of its own: 1 becomes 42 zeros and a 1.
QString shareTokenNumber(int index)
{
    return QStringLiteral("%1").arg(index, 43, 10, QLatin1Char('0'));
}

Json sharePreviewJson(const char *mode, Json target = Json { { "type", "post" }, { "id", 5 } })
{
    return Json { { "status", "available" }, { "disclosure_mode", mode }, { "app_target", std::move(target) },
        { "presentation", Json { { "title", "标题" }, { "summary", "摘要" } } } };
}

TEST(ChatSharePreviewDecodeTest, WhatTheServerAnswerBecomes)
{
    // A row needs only the state, because the state also settles which optional parts are present.
    struct Row {
        const char *name;
        Json json;
        ChatSharePreviewState state;
    };
    Json noPresentation = sharePreviewJson("public_summary");
    noPresentation["presentation"] = "x";
    Json expired = sharePreviewJson("public_summary");
    expired["status"] = "expired";
    Json noTarget = sharePreviewJson("public_summary");
    noTarget.erase("app_target");
    const Row rows[] = {
        { "public", sharePreviewJson("public_summary"), ChatSharePreviewState::Public },
        { "restricted", sharePreviewJson("restricted_placeholder"), ChatSharePreviewState::Restricted },
        { "unknown mode", sharePreviewJson("teaser"), ChatSharePreviewState::Unavailable },
        { "not available", expired, ChatSharePreviewState::Unavailable },
        { "no target", noTarget, ChatSharePreviewState::Unavailable },
        { "target id 0", sharePreviewJson("public_summary", Json { { "type", "post" }, { "id", 0 } }),
            ChatSharePreviewState::Unavailable },
        { "target id as text", sharePreviewJson("public_summary", Json { { "type", "creator" }, { "id", "9" } }),
            ChatSharePreviewState::Public },
        { "user target", sharePreviewJson("public_summary", Json { { "type", "user" }, { "id", 5 } }),
            ChatSharePreviewState::Unavailable },
        { "presentation not an object", noPresentation, ChatSharePreviewState::Unavailable },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ChatSharePreview preview = ChatSharePreview::fromJson(row.json);
        EXPECT_EQ(preview.state, row.state);
        // A restricted preview keeps its target but carries no presentation; an unavailable one
        // has neither.
        EXPECT_EQ(preview.appTarget.has_value(), row.state != ChatSharePreviewState::Unavailable);
        EXPECT_EQ(preview.presentation.has_value(), row.state == ChatSharePreviewState::Public);
    }
    EXPECT_EQ(ChatSharePreview::fromJson(sharePreviewJson("public_summary")).presentation->summary, "摘要");
}

TEST(ChatSharePreviewRepositoryTest, GetsThePublicPathWithoutFollowingRedirects)
{
    testsupport::NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/") + kShareToken,
        FakeResponse::envelope(sharePreviewJson("public_summary")));
    // The redirect points at a share that does load, so following it would give a valid preview
    // and a third request instead of the exception expected below.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/public/v1/shares/") + shareTokenNumber(1),
        FakeResponse::redirect(302, "/api/public/v1/shares/" + kShareToken.toLatin1()));
    const std::shared_ptr<NetworkClient> client = f.client();
    NetworkChatSharePreviewRepository repository(client, client->apiBaseUrl());
    const ChatSharePreview preview = testsupport::runTask(repository.load(kShareToken, CancelToken::create()));
    EXPECT_EQ(preview.state, ChatSharePreviewState::Public);
    EXPECT_TRUE(f.server.requests().last().rawQuery.isEmpty());

    EXPECT_THROW((void)testsupport::runTask(repository.load(shareTokenNumber(1), CancelToken::create())), ApiException);
    EXPECT_EQ(f.server.requests().size(), 2) << "the redirect was not followed";
    // One character too short, one too long, and one of the right length with a character outside
    // the token alphabet. They are refused before a request, so the count stays at 2.
    const QString refused[] = { kShareToken.left(42), kShareToken + QLatin1Char('a'), kShareToken.left(42) + u'.' };
    for (const QString &token : refused)
        EXPECT_THROW((void)testsupport::runTask(repository.load(token, CancelToken::create())), JsonFormatError);
    EXPECT_EQ(f.server.requests().size(), 2);
}

// The repository is shared with the container, so a test can inspect and answer the calls that the
// providers make.
struct SharePreviewProviderFixture {
    std::shared_ptr<ScriptedChatSharePreviewRepository> repository
        = std::make_shared<ScriptedChatSharePreviewRepository>();
    std::unique_ptr<ProviderContainer> container;

    explicit SharePreviewProviderFixture(bool signedIn)
    {
        std::vector<ProviderOverride> overrides { chatSharePreviewRepositoryProvider.overrideWithValue(repository) };
        // The initial tokens are what make the session signed in; without this override the
        // container starts signed out.
        if (signedIn)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
};

TEST(ChatSharePreviewProviderTest, SignedOutOrNotAShareTokenIsNothingWithoutARequest)
{
    SharePreviewProviderFixture signedOut(false);
    {
        // The subscription holds the provider alive while its future is awaited.
        const ProviderSubscription kept
            = signedOut.container->listen(chatSharePreviewProvider(kShareToken), [](const auto &) {});
        EXPECT_FALSE(testsupport::runTask(signedOut.container->future(chatSharePreviewProvider(kShareToken))));
    }
    // This container is signed in, so here only the malformed token can be the reason for the
    // missing value.
    SharePreviewProviderFixture f(true);
    const ProviderSubscription kept = f.container->listen(chatSharePreviewProvider(QStringLiteral("x")), [](const auto &) {});
    EXPECT_FALSE(testsupport::runTask(f.container->future(chatSharePreviewProvider(QStringLiteral("x")))));
    EXPECT_TRUE(signedOut.repository->script.calls.isEmpty());
    EXPECT_TRUE(f.repository->script.calls.isEmpty());
}

TEST(ChatSharePreviewProviderTest, FortyCardsStartThreeRequestsAndLeavingCancelsTheWaitingOnes)
{
    SharePreviewProviderFixture f(true);
    // Held by pointer so that each card can be dropped on its own, as when it scrolls out of view.
    std::vector<std::unique_ptr<ProviderSubscription>> cards;
    for (int i = 0; i < 40; ++i)
        cards.push_back(std::make_unique<ProviderSubscription>(
            f.container->listen(chatSharePreviewProvider(shareTokenNumber(i)), [](const auto &) {})));
    testsupport::drainEvents();
    ASSERT_EQ(f.repository->script.calls.size(), 3);
    const std::shared_ptr<ChatSharePreviewLoader> loader = f.container->read(chatSharePreviewLoaderProvider);
    // Three of the forty loads are running, which leaves 40 - 3 = 37 in the queue.
    EXPECT_EQ(loader->waiting(), 37);

    // Cards 0 to 2 stay, as their requests have started; the dropped ones are exactly those still
    // waiting.
    for (int i = 3; i < 40; ++i)
        cards[size_t(i)].reset();
    testsupport::drainEvents();
    EXPECT_EQ(loader->waiting(), 0) << "cards scrolled away cost no request";
    // Completing one request frees a place. The count staying at 3 proves that no dropped card
    // moves up into it.
    f.repository->script.calls[0].answer.complete(ChatSharePreview::fromJson(sharePreviewJson("public_summary")));
    testsupport::drainEvents();
    EXPECT_EQ(f.repository->script.calls.size(), 3);
    EXPECT_EQ(testsupport::runTask(f.container->future(chatSharePreviewProvider(shareTokenNumber(0))))->state,
        ChatSharePreviewState::Public);

    // A failure is nothing, never an error.
    f.repository->script.calls[1].answer.fail(std::runtime_error("down"));
    EXPECT_FALSE(testsupport::runTask(f.container->future(chatSharePreviewProvider(shareTokenNumber(1)))));
}

TEST(ChatSharePreviewProviderTest, ANewSessionGetsANewLoader)
{
    SharePreviewProviderFixture f(true);
    const ProviderSubscription card
        = f.container->listen(chatSharePreviewProvider(kShareToken), [](const auto &) {});
    testsupport::drainEvents();
    ASSERT_EQ(f.repository->script.calls.size(), 1);
    const std::shared_ptr<ChatSharePreviewLoader> before = f.container->read(chatSharePreviewLoaderProvider);
    // Clearing the session while the request is open must cancel it and replace the loader, so
    // nothing queued for the old session carries over. The card then resolves to nothing, as the
    // user is signed out.
    f.container->read(sessionStoreProvider.notifier())->clear();
    testsupport::drainEvents();
    EXPECT_TRUE(f.repository->script.calls[0].cancelToken->isCancelled());
    EXPECT_NE(f.container->read(chatSharePreviewLoaderProvider), before);
    EXPECT_FALSE(testsupport::runTask(f.container->future(chatSharePreviewProvider(kShareToken))));
}

} // namespace

namespace {

TEST(ChatSharePreviewProviderTest, AFetchPastFiveSecondsYieldsNothingAndIsCancelled)
{
    SharePreviewProviderFixture f(true);
    const ProviderSubscription card = f.container->listen(chatSharePreviewProvider(kShareToken), [](const auto &) {});
    // The scripted call is never answered, so only the loader's own time limit can end the wait.
    // The 8 s allowed here must stay above the five seconds, or the test would give up first.
    const auto value = testsupport::runTask(f.container->future(chatSharePreviewProvider(kShareToken)), 8s);
    EXPECT_FALSE(value);
    ASSERT_EQ(f.repository->script.calls.size(), 1);
    // Giving up on the value is not enough: the request must be cancelled as well, so that it does
    // not run on with nobody waiting for it.
    EXPECT_TRUE(f.repository->script.calls[0].cancelToken->isCancelled());
}

} // namespace
