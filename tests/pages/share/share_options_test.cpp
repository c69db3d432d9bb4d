/*
 * Runs the share flow end to end against a loopback server: open the sheet, pick a tile, create
 * the link, then copy it, open a page with it or hand it to the bridge. The fixture supplies a
 * provider container with a signed-in session. open() starts the flow without waiting for it and
 * returns a flag; the test acts on the sheet and pumps events until the flag turns true. Results
 * are read from the clipboard, the current toast and the server's request log, which carry over
 * between the steps of one test.
 */
#include "pages/share/share_options.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/share/share_choice_sheet.h"
#include "components/share/share_poster_canvas.h"
#include "pages/share/in_app_share_picker_page.h"
#include "pages/share/share_poster_preview_page.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/share/share_service_providers.h"
#include "support/recording_share_system.h"
#include "support/run_task.h"

#include <QAbstractButton>
#include <QLabel>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using testsupport::FakeResponse;

// Copy, chat and poster are switched together, while WeChat stays off unless asked for, so a sheet
// built with the default has no link tile.
ShareCapabilities shareOptionsCapabilities(bool on, bool wechat = false)
{
    ShareCapabilities capabilities;
    capabilities.copyLink = on;
    capabilities.chat = on;
    capabilities.poster = on;
    capabilities.wechat = wechat;
    return capabilities;
}

// The share flow over the loopback server, a scripted bridge and a signed-in session, drawn in a shown window.
struct ShareOptionsFixture : ::testing::Test {
    // Members are destroyed in reverse order: the window with its widgets first, then the
    // container, then the bridge and the server that they use.
    testsupport::NetworkClientFixture net;
    std::shared_ptr<testsupport::RecordingShareSystem> bridge = std::make_shared<testsupport::RecordingShareSystem>();
    std::unique_ptr<ProviderContainer> container;
    QWidget window;
    // A child of the window, which deletes it. The share calls take it as their context widget.
    QWidget *context = nullptr;

    void SetUp() override
    {
        // The consent hook goes in ahead of the first clipboard write. The text "before" is a
        // marker: finding it later proves that a failed or refused share copied nothing.
        ClipboardGate::setConsentTest([] { return true; });
        AppClipboard::setText(QStringLiteral("before"));
        // This exact path answers link creation with share 3. The prefix registered after it ends
        // in a slash, so it covers paths below it, such as /api/v1/share-links/3/events, and
        // leaves creation alone.
        net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links"),
            FakeResponse::envelope(Json { { "share_id", 3 }, { "share_url", "https://m.example/s/tok" },
                { "presentation", Json { { "title", "好文" }, { "author_name", "作者" } } },
                { "app_target", Json { { "type", "post" }, { "id", 42 } } } }));
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links/"),
            testsupport::always(FakeResponse::envelope(nullptr)));
        build(shareOptionsCapabilities(true));
        window.resize(390, 844);
        context = new QWidget(&window);
        context->resize(window.size());
        window.show();
        testsupport::drainEvents();
    }

    void TearDown() override
    {
        window.hide();
        testsupport::drainEvents();
        // The hook is static and would stay in force for later tests in the same process, so it is
        // cleared here.
        ClipboardGate::setConsentTest({});
    }

    // Replaces the whole container, and with it the session, which is why it signs in as 77 again.
    // Call it while no flow is running: a running flow holds a reference to the old container.
    void build(ShareCapabilities capabilities)
    {
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            shareCapabilitiesProvider.overrideWithValue(capabilities),
            shareSystemProvider.overrideWithValue(std::shared_ptr<ShareSystem>(bridge)),
        });
        signIn(QStringLiteral("77"));
    }

    void signIn(const QString &userId)
    {
        // The token is "a" plus the user id, so 77 gives a77. A second call with 88 changes both
        // token and user, which is how a test simulates a change of session under an open sheet.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        testsupport::drainEvents();
    }

    // Searches the window on each call instead of keeping a pointer, because sheets come and go.
    // Null means that no sheet is there.
    [[nodiscard]] ShareChoiceSheet *sheet() const { return window.findChild<ShareChoiceSheet *>(); }

    // Opens the sheet for the target; the flow runs on while the test acts.
    std::shared_ptr<bool> open(ShareTarget target = { QStringLiteral("post"), 42 })
    {
        // Shared between the coroutine and the caller, so the flag stays valid whichever of them
        // finishes first.
        auto done = std::make_shared<bool>(false);
        // Takes everything as parameters and captures nothing. Parameters are stored in the
        // coroutine frame, whereas captures would live in the lambda object, which is gone once
        // open() returns. The container is passed by reference, so it has to outlive the flow.
        auto run = [](QWidget *context, ProviderContainer &container, ShareTarget target,
                       std::shared_ptr<bool> done) -> QCoro::Task<void> {
            auto showing = showShareOptions(context, container, target);
            co_await std::move(showing);
            *done = true;
        };
        fireAndForget(run(context, *container, std::move(target), done));
        // Lets the flow get as far as showing the sheet, or finishing when there is nothing to
        // offer, before the caller looks.
        testsupport::drainEvents();
        return done;
    }

    // A failed ASSERT returns from this helper but not from the calling test, which goes on to its
    // next wait with the failure already recorded.
    void choose(ShareChoice choice)
    {
        ASSERT_NE(sheet(), nullptr);
        QAbstractButton *tile = sheet()->tile(choice);
        ASSERT_NE(tile, nullptr);
        tile->click();
    }

    [[nodiscard]] int linkRequests() const
    {
        // Compares the full path, so event requests below /api/v1/share-links/ are not counted as
        // created links.
        int count = 0;
        for (const auto &request : net.server.requests())
            count += request.path == QStringLiteral("/api/v1/share-links") ? 1 : 0;
        return count;
    }

    [[nodiscard]] static QString toast() { return NuvoToast::current() ? NuvoToast::current()->message() : QString(); }
};

TEST_F(ShareOptionsFixture, OffersWhatTheCapabilitiesSwitchOnUnderTheTargetsTitle)
{
    // With no capability on there is nothing to choose, so the flow has to end within open() and
    // leave no sheet behind.
    build(shareOptionsCapabilities(false));
    auto done = open();
    EXPECT_TRUE(*done);
    EXPECT_EQ(sheet(), nullptr);

    build(shareOptionsCapabilities(true));
    // The first three types have a title of their own; "user" gets the general wording for sharing
    // content.
    const struct {
        const char *type;
        const char *title;
    } titles[] = { { "post", "分享帖子" }, { "creator", "分享创作者" }, { "community", "分享社区" }, { "user", "分享内容" } };
    for (const auto &row : titles) {
        SCOPED_TRACE(row.type);
        done = open({ QString::fromUtf8(row.type), 1 });
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->findChild<QLabel *>(QStringLiteral("share-choice-title"))->text(), QString::fromUtf8(row.title));
        EXPECT_NE(sheet()->tile(ShareChoice::chat), nullptr);
        EXPECT_NE(sheet()->tile(ShareChoice::poster), nullptr);
        EXPECT_NE(sheet()->tile(ShareChoice::copy), nullptr);
        EXPECT_EQ(sheet()->tile(ShareChoice::link), nullptr);
        sheet()->finish(std::nullopt); // dismissed
        // The flow must end before the next row opens, or sheet() could find the previous row's
        // sheet.
        testsupport::runUntil([&] { return *done; });
    }
    // Creation waits for a choice, so four dismissed sheets leave no request.
    EXPECT_EQ(linkRequests(), 0);
}

TEST_F(ShareOptionsFixture, CopyCreatesTheLinkCopiesItAndRecordsTheCopy)
{
    auto done = open();
    choose(ShareChoice::copy);
    testsupport::runUntil([&] { return *done; });
    ASSERT_EQ(linkRequests(), 1);
    const auto &create = net.server.requests().first();
    // Compared as raw text, so the order of the keys and the lack of spaces count as well as the
    // values.
    EXPECT_EQ(create.body.toStdString(), R"({"target_type":"post","target_id":42})");
    EXPECT_FALSE(create.header("Idempotency-Key").isEmpty());
    EXPECT_EQ(AppClipboard::text(), "https://m.example/s/tok");
    EXPECT_EQ(toast(), "链接已复制");
    // The event may reach the server after the flow has finished, so the flag is not enough.
    // Request 1 is the creation and request 2 the event.
    testsupport::runUntil([&] { return net.server.requests().size() == 2; });
    const auto &event = net.server.requests().last();
    EXPECT_EQ(event.path, "/api/v1/share-links/3/events");
    ASSERT_TRUE(event.json);
    EXPECT_EQ(event.json->at("event_type"), "copy_link");
    EXPECT_EQ(event.json->at("share_mode"), "link");
}

// A refused request and a link without an address fail alike: nothing copied, no poster, one error toast.
TEST_F(ShareOptionsFixture, AFailedLinkCreationCopiesNothingAndSaysSo)
{
    // The last answer's address is a space, an ideographic space and a newline: not empty, yet it
    // must be treated like a missing one.
    const struct {
        const char *name;
        FakeResponse answer;
    } answers[] = {
        { "server error", FakeResponse::json(500, Json { { "code", 50000 }, { "message", "boom" } }) },
        { "no url", FakeResponse::envelope(Json { { "share_id", 3 } }) },
        { "blank url", FakeResponse::envelope(Json { { "share_id", 3 }, { "share_url", " \u3000\n" } }) },
    };
    for (const auto &row : answers) {
        for (const ShareChoice choice : { ShareChoice::copy, ShareChoice::poster }) {
            SCOPED_TRACE(std::string(row.name) + (choice == ShareChoice::copy ? " copy" : " poster"));
            // Takes the place of the successful answer that SetUp registered for this route.
            net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links"), row.answer);
            auto done = open();
            choose(choice);
            testsupport::runUntil([&] { return *done; });
            EXPECT_EQ(AppClipboard::text(), "before");
            EXPECT_EQ(window.findChild<SharePosterPreviewPage *>(), nullptr);
            EXPECT_EQ(toast(), "分享准备失败，请稍后重试");
            EXPECT_EQ(NuvoToast::current()->type(), NuvoToastType::Error);
        }
        // Called directly, the copy throws to its caller, whereas the sheet flow above completes
        // and reports the failure by toast.
        EXPECT_ANY_THROW(testsupport::runTask(copyShareLink(context, *container, { QStringLiteral("post"), 42 })));
        EXPECT_EQ(AppClipboard::text(), "before");
    }
    // Gives a stray event request time to arrive; without this the loop could pass too early.
    testsupport::runUntilSettled();
    for (const auto &request : net.server.requests())
        EXPECT_EQ(request.path, "/api/v1/share-links"); // no event for a link that never existed
}

TEST_F(ShareOptionsFixture, AChoiceAfterTheSessionChangedCreatesNothing)
{
    auto done = open();
    // The sheet was opened under user 77 and the choice below is made under 88. The flow has to
    // notice the change before it creates a link.
    signIn(QStringLiteral("88"));
    // A marker toast: if the flow showed a message of its own, the text read at the end would
    // differ.
    NuvoToast::show(&window, QStringLiteral("旧提示"));
    choose(ShareChoice::copy);
    testsupport::runUntil([&] { return *done; });
    testsupport::runUntilSettled();
    EXPECT_EQ(linkRequests(), 0);
    EXPECT_EQ(AppClipboard::text(), "before");
    EXPECT_EQ(toast(), "旧提示");
}

TEST_F(ShareOptionsFixture, ChatAndPosterOpenTheirPagesWithTheLinkAndFinishWhenTheyClose)
{
    auto done = open();
    choose(ShareChoice::chat);
    testsupport::runUntil([&] { return window.findChild<InAppSharePickerPage *>() != nullptr; });
    // The flow stays open as long as the page it opened, and finishes after back().
    EXPECT_FALSE(*done);
    window.findChild<InAppSharePickerPage *>()->back();
    testsupport::drainEvents(); // the page deletes itself later
    testsupport::runUntil([&] { return *done; });

    done = open();
    choose(ShareChoice::poster);
    testsupport::runUntil([&] { return window.findChild<SharePosterPreviewPage *>() != nullptr; });
    auto *poster = window.findChild<SharePosterPreviewPage *>();
    EXPECT_EQ(poster->canvas()->link().shareUrl, "https://m.example/s/tok");
    EXPECT_EQ(poster->canvas()->link().presentation.title, "好文");
    EXPECT_FALSE(*done);
    poster->back();
    testsupport::drainEvents();
    testsupport::runUntil([&] { return *done; });
    // Each choice creates its own link: one for the chat and one for the poster, with no reuse
    // between the two flows.
    EXPECT_EQ(linkRequests(), 2);
}

TEST_F(ShareOptionsFixture, WechatFailuresShowTheBridgesMessage)
{
    build(shareOptionsCapabilities(true, true));
    // The bridge's text has to reach the toast unchanged. The link is created and handed over
    // first, so the bridge still records one link.
    bridge->failure = QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享");
    auto done = open();
    choose(ShareChoice::link);
    testsupport::runUntil([&] { return *done; });
    ASSERT_EQ(bridge->links.size(), 1);
    EXPECT_EQ(bridge->links[0].webpageUrl, "https://m.example/s/tok");
    EXPECT_EQ(toast(), "当前平台不支持原生微信分享，请保存图片后手动分享");
    testsupport::runUntilSettled();
    EXPECT_EQ(net.server.requests().size(), 1); // no share event
}

TEST_F(ShareOptionsFixture, CopyShareLinkCopiesWithoutTheSheet)
{
    testsupport::runTask(copyShareLink(context, *container, { QStringLiteral("post"), 42 }));
    EXPECT_EQ(sheet(), nullptr);
    EXPECT_EQ(AppClipboard::text(), "https://m.example/s/tok");
    EXPECT_EQ(toast(), "链接已复制");
    // After the successful copy the same route now answers 500, so the second call must throw.
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links"),
        FakeResponse::json(500, Json { { "code", 50000 } }));
    EXPECT_ANY_THROW(testsupport::runTask(copyShareLink(context, *container, { QStringLiteral("post"), 42 })));
}

TEST_F(ShareOptionsFixture, TheSheetIsAtMost560WideOnTheBottomEdge)
{
    build(shareOptionsCapabilities(true, true));
    for (const QSize size : { QSize(390, 844), QSize(1400, 900) }) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        context->resize(size);
        testsupport::drainEvents();
        auto done = open({ QStringLiteral("creator"), 5 });
        ASSERT_NE(sheet(), nullptr);
        testsupport::runUntilSettled();
        // Limited to direct children, so the search yields the sheet's own panel and not a widget
        // nested inside it.
        QWidget *surface = sheet()->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(surface, nullptr);
        // Width 390 is below the limit, so the panel fills it at x = 0. Width 1400 is above it, so
        // the panel is 560 wide and centred at x = (1400 - 560) / 2 = 420.
        EXPECT_EQ(surface->width(), std::min(size.width(), 560));
        // QRect::bottom() is top + height - 1, so a panel touching the lower edge of an 844 high
        // window reports 843.
        EXPECT_EQ(surface->geometry().bottom(), size.height() - 1);
        EXPECT_EQ(surface->x(), (size.width() - surface->width()) / 2);
        const QAbstractButton *chat = sheet()->tile(ShareChoice::chat);
        const QAbstractButton *poster = sheet()->tile(ShareChoice::poster);
        // The chat tile spans a full row, and the poster tile takes one of two equal columns with
        // a gap of 12. A chat tile of 332 would mean a poster tile of (332 - 12) / 2 = 160.
        EXPECT_EQ(poster->width(), (chat->width() - 12) / 2);
        // Screenshots are written when this variable names a directory; an ordinary run skips
        // them.
        const QString dir = qEnvironmentVariable("SHARE_SHOTS_DIR");
        if (!dir.isEmpty())
            window.grab().save(dir + QStringLiteral("/share-sheet-%1.png").arg(size.width()));
        sheet()->finish(std::nullopt);
        testsupport::runUntil([&] { return *done; });
    }
}

} // namespace
