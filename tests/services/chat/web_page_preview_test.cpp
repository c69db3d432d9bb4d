/*
 * Follows a link preview through its layers: decoding the JSON, deciding which links qualify,
 * posting the request, limiting parallel loads, and sharing one load between listeners. The loader
 * and provider tests replace the repository with a scripted one, so a load stays pending until the
 * test answers it. They therefore drain the event loop before they count calls, then complete a
 * call and wait for its effect. An empty optional is the usual answer when there is nothing to
 * show, while malformed JSON throws from the decoder.
 */
#include "services/chat/web_page_preview.h"

#include "api/chat/chat_preview_repository_providers.h"
#include "api/chat/network_web_page_preview_repository.h"
#include "api/client/network_client_fixture.h"
#include "async/fire_and_forget.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "scripted_preview_repositories.h"
#include "services/chat/web_page_preview_loader.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testsupport::FakeResponse;

// Builds a body that decodes successfully, so a test can spoil one field and know that this field
// caused the failure.
Json webPreviewJson(const QString &description)
{
    return Json { { "status", "available" }, { "site_name", "示例" }, { "title", "标题" },
        { "description", description.toStdString() } };
}

TEST(WebPagePreviewDecodeTest, StatusAndTextLimits)
{
    const QString emoji = QString::fromUtf8("😀"); // one code point, two UTF-16 units
    // 300 emoji take 600 UTF-16 units and still pass, so the limit counts code points; a check on
    // QString::size() would refuse them. One more, 301, throws.
    EXPECT_EQ(WebPagePreview::decode(webPreviewJson(emoji.repeated(300))),
        (WebPagePreview { QStringLiteral("示例"), QStringLiteral("标题"), emoji.repeated(300) }));
    EXPECT_THROW((void)WebPagePreview::decode(webPreviewJson(emoji.repeated(301))), JsonFormatError);
    // An empty description is a valid value: the preview exists and its text is empty. Only a
    // missing key is an error, as checked further down.
    EXPECT_EQ(WebPagePreview::decode(webPreviewJson(QString()))->description, QString());

    // A status other than "available" ends decoding before the other fields are examined,
    // otherwise the numeric title would throw. An object without a status counts as no preview
    // too.
    EXPECT_FALSE(WebPagePreview::decode(Json { { "status", "blocked" }, { "title", 1 } }));
    EXPECT_FALSE(WebPagePreview::decode(Json::object()));
    Json longSite = webPreviewJson(QString());
    // 81 characters are already too many for the site name, whose limit is lower than that of the
    // description.
    longSite["site_name"] = std::string(81, 'a');
    EXPECT_THROW((void)WebPagePreview::decode(longSite), JsonFormatError);
    Json numericTitle = webPreviewJson(QString());
    numericTitle["title"] = 5;
    EXPECT_THROW((void)WebPagePreview::decode(numericTitle), JsonFormatError);
    Json missing = webPreviewJson(QString());
    missing.erase("description");
    EXPECT_THROW((void)WebPagePreview::decode(missing), JsonFormatError);
    // An empty object means no preview, but a body that is not an object at all is a format error.
    EXPECT_THROW((void)WebPagePreview::decode(Json::array()), JsonFormatError);
}

TEST(WebPagePreviewRulesTest, WhichLinksMayBePreviewed)
{
    // A query or fragment rules a link out, even the empty query of "/a?". Sensitive words are
    // matched without regard to case and as whole parts of a segment: "checkout.html" and
    // "reset_password" are caught, "logins" and "blogin" are not. The last three rows pin the
    // length rule for unbroken runs of letters, digits, "_" and "-": 26 letters, 5 digits and one
    // sign make 32 and are refused, 31 pass.
    const std::pair<const char *, bool> rows[] = {
        { "https://example.com/articles/today", true },
        { "https://example.com/", true },
        { "https://example.com/a?b=1", false },
        { "https://example.com/a?", false },
        { "https://example.com/a#top", false },
        { "https://example.com/login", false },
        { "https://example.com/Login", false },
        { "https://example.com/user/oauth2/start", false },
        { "https://example.com/shop/checkout.html", false },
        { "https://example.com/reset_password", false },
        { "https://example.com/payments", false },
        { "https://example.com/logins", true },
        { "https://example.com/blogin", true },
        { "https://example.com/a/abcdefghijklmnopqrstuvwxyz01234_", false }, // 32
        { "https://example.com/a/abcdefghijklmnopqrstuvwxyz01234-/b", false },
        { "https://example.com/a/abcdefghijklmnopqrstuvwxyz01234", true }, // 31
    };
    // The streamed url names the failing row, since the loop checks them all on one source line.
    for (const auto &[url, allowed] : rows)
        EXPECT_EQ(canPreviewWebPage(QUrl(QString::fromUtf8(url))), allowed) << url;
}

TEST(WebPagePreviewRepositoryTest, PostsTheUrlAndDecodesTheEnvelope)
{
    testsupport::NetworkClientFixture f;
    // The fake server wraps the preview in the API's usual envelope, so a passing test shows that
    // the repository unwraps it before decoding.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/chat/web-preview"),
        FakeResponse::envelope(webPreviewJson(QStringLiteral("描述"))));
    NetworkWebPagePreviewRepository repository(f.client());
    const auto preview
        = testsupport::runTask(repository.load(QStringLiteral("https://example.com/a"), CancelToken::create()));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->description, "描述");
    const auto &request = f.server.requests().last();
    EXPECT_EQ(request.method, "POST");
    // Compared as raw text, so an additional field or a changed name in the request body fails
    // here.
    EXPECT_EQ(request.body.toStdString(), R"({"url":"https://example.com/a"})");
    EXPECT_TRUE(request.header("Content-Type").startsWith("application/json"));
}

// Runs a loader over a scripted repository. The two lists grow together in start order, so index i
// names the same request in both as long as the test starts them as 0, 1, 2 and so on. In an
// answer slot the outer optional is empty while the load is pending; the inner one is empty when
// it finished without a preview.
struct WebLoaderFixture {
    std::shared_ptr<ScriptedWebPagePreviewRepository> repository = std::make_shared<ScriptedWebPagePreviewRepository>();
    WebPagePreviewLoader loader { repository };
    QList<std::shared_ptr<std::optional<std::optional<WebPagePreview>>>> answers;
    QList<CancelTokenPtr> tokens;

    // Starts one load and keeps its answer slot.
    void start(int index)
    {
        auto answer = std::make_shared<std::optional<std::optional<WebPagePreview>>>();
        const CancelTokenPtr token = CancelToken::create();
        answers.append(answer);
        tokens.append(token);
        auto loading = loader.load(QStringLiteral("https://example.com/p%1").arg(index), token);
        // The task and the slot are passed as parameters because parameters are moved into the
        // coroutine frame. Captures would live in the temporary lambda, which is gone by the time
        // the coroutine resumes after its first suspension.
        fireAndForget([](QCoro::Task<std::optional<WebPagePreview>> task,
                          std::shared_ptr<std::optional<std::optional<WebPagePreview>>> slot) -> QCoro::Task<void> {
            *slot = co_await std::move(task);
        }(std::move(loading), answer));
    }
};

TEST(WebPagePreviewLoaderTest, ThreeRunThirtyTwoWaitAndTheNextIsRefused)
{
    WebLoaderFixture f;
    // Of 36 requests, 0 to 2 run, 3 to 34 fill the 32 waiting places, and 35 finds no room.
    for (int i = 0; i < 36; ++i)
        f.start(i);
    testsupport::drainEvents();
    EXPECT_EQ(f.repository->script.calls.size(), 3);
    EXPECT_EQ(f.loader.waiting(), 32);
    ASSERT_TRUE(f.answers[35]->has_value()) << "the 33rd waiting request answers at once";
    // Refusal is an ordinary empty answer and not an exception, so the caller needs no separate
    // path for a full queue.
    EXPECT_FALSE(f.answers[35]->value());

    // A waiting request cancelled leaves the queue and answers nothing; a finished one lets the next run.
    f.tokens[3]->cancel();
    testsupport::drainEvents();
    EXPECT_EQ(f.loader.waiting(), 31);
    EXPECT_TRUE(f.answers[3]->has_value());
    // Finishing request 0 frees a running place. Request 3 was cancelled while waiting, so request
    // 4 takes it and becomes the fourth recorded call.
    f.repository->script.calls[0].answer.complete(WebPagePreview { QStringLiteral("s"), QStringLiteral("t"), {} });
    // The wait covers both effects, because the answer and the start of the next request may
    // arrive in different turns of the event loop.
    testsupport::runUntil([&] { return f.repository->script.calls.size() == 4 && f.answers[0]->has_value(); });
    EXPECT_EQ(f.repository->script.calls[3].key, "https://example.com/p4") << "arrival order, the cancelled skipped";
    EXPECT_EQ(f.answers[0]->value()->title, "t");

    // Failures and a cancel during the run answer nothing.
    f.repository->script.calls[1].answer.fail(std::runtime_error("network"));
    // The token is cancelled before the repository answers, so the loader has to look at it again
    // once the answer is in; otherwise the "late" preview would be delivered.
    f.tokens[2]->cancel();
    f.repository->script.calls[2].answer.complete(WebPagePreview { QStringLiteral("s"), QStringLiteral("late"), {} });
    testsupport::runUntil([&] { return f.answers[1]->has_value() && f.answers[2]->has_value(); });
    EXPECT_FALSE(f.answers[1]->value());
    EXPECT_FALSE(f.answers[2]->value());
}

TEST(WebPagePreviewLoaderTest, ARunPastItsLimitIsCancelledAndAnswersNothing)
{
    auto repository = std::make_shared<ScriptedWebPagePreviewRepository>();
    // The scripted call is never answered, so only the 50 ms limit can end this run.
    WebPagePreviewLoader loader(repository, 50ms);
    const CancelTokenPtr token = CancelToken::create();
    const auto answer = testsupport::runTask(loader.load(QStringLiteral("https://example.com/slow"), token));
    EXPECT_FALSE(answer);
    // The limit cancels the caller's own token, which the repository was also given, so the
    // request itself is told to stop.
    EXPECT_TRUE(token->isCancelled());
    // The place of the timed-out run is given back; if it were kept, three slow pages would block
    // the loader for good.
    EXPECT_EQ(loader.running(), 0);
    const CancelTokenPtr cancelled = CancelToken::create();
    cancelled->cancel();
    EXPECT_FALSE(testsupport::runTask(loader.load(QStringLiteral("https://example.com/x"), cancelled)));
    // Still the one call of the slow page: a token that is cancelled beforehand keeps the load
    // from reaching the repository.
    EXPECT_EQ(repository->script.calls.size(), 1);
}

// A provider container whose preview repository is scripted. Being signed in is simulated by
// overriding the initial tokens, which has to happen before the container is built because the
// overrides are handed to its constructor.
struct WebPreviewProviderFixture {
    std::shared_ptr<ScriptedWebPagePreviewRepository> repository = std::make_shared<ScriptedWebPagePreviewRepository>();
    std::unique_ptr<ProviderContainer> container;

    explicit WebPreviewProviderFixture(bool signedIn)
    {
        std::vector<ProviderOverride> overrides { webPagePreviewRepositoryProvider.overrideWithValue(repository) };
        if (signedIn)
            overrides.push_back(initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
                QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
    }
};

TEST(WebPagePreviewProviderTest, NothingWithoutARequestForSignedOutOrUnfitUrls)
{
    WebPreviewProviderFixture signedOut(false);
    const auto url = QStringLiteral("https://example.com/a");
    {
        // Keeps the provider listened to while its future is awaited; without a listener its load
        // could be cancelled, as the next test shows. The inner block ends the subscription before
        // the next container is used.
        const ProviderSubscription kept = signedOut.container->listen(webPagePreviewProvider(url), [](const auto &) {});
        EXPECT_FALSE(testsupport::runTask(signedOut.container->future(webPagePreviewProvider(url))));
    }
    WebPreviewProviderFixture f(true);
    // One link with a query, one with a scheme other than http or https, and one of 2068
    // characters, which is 20 for the prefix and 2048 for the path.
    const QString unfit[] = { QStringLiteral("https://example.com/a?x=1"), QStringLiteral("ftp://example.com/a"),
        QStringLiteral("https://example.com/") + QString(2048, u'a') };
    for (const QString &text : unfit) {
        const ProviderSubscription kept = f.container->listen(webPagePreviewProvider(text), [](const auto &) {});
        EXPECT_FALSE(testsupport::runTask(f.container->future(webPagePreviewProvider(text))));
    }
    // Checked for both containers, because an empty answer alone could also come from a request
    // that failed.
    EXPECT_TRUE(signedOut.repository->script.calls.isEmpty());
    EXPECT_TRUE(f.repository->script.calls.isEmpty());
}

TEST(WebPagePreviewProviderTest, CardsShareOneRequestAndTheLastOneGoingCancelsIt)
{
    WebPreviewProviderFixture f(true);
    const auto url = QStringLiteral("https://example.com/a");
    // Held by pointer so that each subscription can be ended on its own with reset(), in the order
    // the test needs.
    auto first = std::make_unique<ProviderSubscription>(
        f.container->listen(webPagePreviewProvider(url), [](const auto &) {}));
    auto second = std::make_unique<ProviderSubscription>(
        f.container->listen(webPagePreviewProvider(url), [](const auto &) {}));
    testsupport::drainEvents();
    ASSERT_EQ(f.repository->script.calls.size(), 1);
    // The token is copied out now, so the test can go on watching this request after both
    // listeners are gone.
    const CancelTokenPtr token = f.repository->script.calls[0].cancelToken;
    first.reset();
    testsupport::drainEvents();
    EXPECT_FALSE(token->isCancelled());
    second.reset();
    testsupport::drainEvents();
    EXPECT_TRUE(token->isCancelled()) << "scrolled away before its answer";

    // The cancelled load must not be kept as the result for this url: a new listener causes a
    // second call, and its answer is the one delivered.
    const ProviderSubscription back = f.container->listen(webPagePreviewProvider(url), [](const auto &) {});
    testsupport::drainEvents();
    ASSERT_EQ(f.repository->script.calls.size(), 2) << "scrolled back, it loads again";
    f.repository->script.calls[1].answer.complete(WebPagePreview { QStringLiteral("s"), QStringLiteral("t"), {} });
    EXPECT_EQ(testsupport::runTask(f.container->future(webPagePreviewProvider(url)))->title, "t");
}

} // namespace
