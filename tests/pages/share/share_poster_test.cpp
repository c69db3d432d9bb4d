/*
 * Covers the share poster from the canvas and its PNG, through the view model that saves or sends
 * it, to the preview page in a window. The view model tests use the real service and repository
 * over a loopback server, while rendering, file chooser, clock and bridge are scripted so that
 * each outcome can be forced. A test runs act() and then compares the recorded statuses, toasts,
 * files and server events. Steps within a test share one fixture: statuses and toasts are cleared
 * where needed, while the render count and the request log keep growing.
 */
#include "pages/share/share_poster_preview_page.h"

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "api/share/network_share_repository.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/share/share_poster_canvas.h"
#include "components/share/share_poster_style.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/share/share_poster_renderer.h"
#include "platform/images/scripted_image_loader.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "services/im/qr_image_saver.h"
#include "services/share/share_service.h"
#include "services/share/share_service_providers.h"
#include "support/recording_share_system.h"
#include "support/run_task.h"
#include "viewmodels/share/share_poster_view_model.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using testsupport::FakeResponse;

// Carries the metrics of the post, creator and community posters at once, so the type alone
// decides which are drawn. No image address is set, so a test that wants a picture has to add one.
ShareLink posterTestLink(const QString &type, qint64 id)
{
    ShareLink link;
    link.shareId = 9;
    link.shareUrl = QStringLiteral("https://m.example/s/poster");
    link.target = { type, id };
    link.presentation.title = QStringLiteral("周末读书会：一起读完一本好书，并写下三行笔记");
    link.presentation.summary = QStringLiteral("每周六下午，在线上一起读书，分享读后感。");
    link.presentation.authorName = QStringLiteral("小林");
    link.presentation.metrics = { { QStringLiteral("like_count"), 12 }, { QStringLiteral("comment_count"), 3 },
        { QStringLiteral("member_count"), 128 }, { QStringLiteral("post_count"), 40 },
        { QStringLiteral("follower_count"), 2048 } };
    return link;
}

TEST(SharePosterTest, MetricLineFollowsTheTypesKeysInOrder)
{
    // A QMap iterates by key, which would put comments before likes. The expected text has likes
    // first, so the order must come from the type's own list and not from the map.
    const QMap<QString, qint64> all { { QStringLiteral("comment_count"), 3 }, { QStringLiteral("like_count"), 12 },
        { QStringLiteral("follower_count"), 7 }, { QStringLiteral("post_count"), 2 }, { QStringLiteral("member_count"), 5 } };
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("post"), all), "12 赞  ·  3 评论");
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("user"), all), "12 赞  ·  3 评论");
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("creator"), all), "7 粉丝  ·  2 内容");
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("community"), all), "5 成员  ·  2 内容");
    // A metric outside the type's list is left out, here leaving an empty line. The next check
    // shows that a listed metric with value 0 is still drawn: absent and zero are different cases.
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("post"), { { QStringLiteral("views"), 9 } }), "");
    EXPECT_EQ(SharePosterCanvas::metricSummary(QStringLiteral("post"), { { QStringLiteral("comment_count"), 0 } }), "0 评论");

    EXPECT_EQ(SharePosterTheme::forType(QStringLiteral("creator")).label, "CREATOR · 创作者名片");
    EXPECT_EQ(SharePosterTheme::forType(QStringLiteral("community")).placeholderText, "社区");
    EXPECT_EQ(SharePosterTheme::forType(QStringLiteral("user")).placeholderText, "一条动态");
    EXPECT_EQ(SharePosterTheme::forType(QStringLiteral("user")).accent, QColor(0x31, 0x5F, 0x49));
    // Type, id and the time in milliseconds, without an extension. Saving adds .png to this base,
    // while the bridge receives it bare.
    EXPECT_EQ(SharePosterViewModel::fileNameBase({ QStringLiteral("community"), 7 }, 1700000000123),
        "marovane_community_7_1700000000123");
}

TEST(SharePosterTest, RendersA1080By1440PngWithTheLinksQrCode)
{
    SharePosterCanvas canvas(posterTestLink(QStringLiteral("post"), 1));
    EXPECT_EQ(canvas.qrCode().text(), "https://m.example/s/poster");
    ASSERT_FALSE(canvas.qrCode().isEmpty());
    EXPECT_EQ(canvas.picture(), nullptr); // no picture: the placeholder
    QImage image;
    ASSERT_TRUE(image.loadFromData(renderSharePosterPng(canvas), "PNG"));
    // Three times the 360 x 480 layout size that the wide preview uses.
    EXPECT_EQ(image.size(), QSize(1080, 1440));
    // The QR box sits bottom right, white around dark modules.
    const QRect qr(int((360 - 24 - 82 + 7) * 3), 0, 68 * 3, 1440);
    // The left edge works out at (360 - 24 - 82 + 7) x 3 = 783, so the scan runs down column 786
    // from y = 1000 and stops at the first pixel with a grey value under 60. Finding none would
    // mean that no QR module was drawn there.
    bool dark = false;
    for (int y = 1000; y < 1400 && !dark; ++y)
        dark = qGray(image.pixel(qr.left() + 3, y)) < 60;
    EXPECT_TRUE(dark);

    // The link has an image address, but restricted disclosure must still suppress the picture.
    // Clearing the mode on the same link brings the picture back, which shows that the mode was
    // the cause.
    ShareLink restricted = posterTestLink(QStringLiteral("creator"), 2);
    restricted.presentation.imageUrl = QStringLiteral("https://img.example/a.png");
    restricted.disclosureMode = ShareLink::kRestrictedPlaceholder;
    EXPECT_EQ(SharePosterCanvas(restricted).picture(), nullptr);
    restricted.disclosureMode.clear();
    SharePosterCanvas creator(restricted);
    ASSERT_NE(creator.picture(), nullptr);
}

// The poster actions over the real share repository, a scripted bridge, a chooser and a renderer of the test.
struct PosterActionFixture {
    testsupport::NetworkClientFixture net;
    std::shared_ptr<testsupport::RecordingShareSystem> bridge = std::make_shared<testsupport::RecordingShareSystem>();
    ShareCapabilities capabilities;
    // Plain data that the view model reads through a callback. Assigning another identity
    // simulates a new login in the middle of an action.
    SessionIdentity identity { 1, QStringLiteral("77") };
    QTemporaryDir dir;
    // What the scripted chooser returns; no value stands for a cancelled dialog.
    std::optional<QString> chosenPath;
    // Raised before the failure check, so it counts attempts, including those that throw.
    int rendered = 0;
    bool renderFails = false;
    QStringList statuses;
    QStringList toasts;
    // Declared last and therefore destroyed first, because its callbacks capture this fixture and
    // use the members above.
    std::unique_ptr<SharePosterViewModel> viewModel;

    PosterActionFixture()
    {
        net.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links/"),
            testsupport::always(FakeResponse::envelope(nullptr)));
        capabilities.poster = true;
        chosenPath = dir.filePath(QStringLiteral("poster.png"));
        SharePosterViewModel::Dependencies deps;
        deps.service = std::make_shared<ShareService>(
            std::make_shared<NetworkShareRepository>(net.client()), bridge, QStringLiteral("https://cdn/card.png"));
        // Read through a callback on demand, so a test can switch a capability on after the view
        // model has been built.
        deps.capabilities = [this] { return capabilities; };
        deps.identity = [this] { return identity; };
        // This lambda is a coroutine, so its exception reaches the view model when the task is
        // awaited, and the message becomes the status and toast.
        deps.render = [this]() -> QCoro::Task<QByteArray> {
            ++rendered;
            if (renderFails)
                throw qrImageSaveError(QStringLiteral("海报生成失败，请稍后重试"));
            co_return QByteArray("\x89PNG-bytes");
        };
        deps.chooseLocation = [this](QString suggested) -> QCoro::Task<std::optional<QString>> {
            // Logged in the same list as the statuses, so the test can check at which point the
            // dialog opened.
            statuses << QStringLiteral("dialog:") + suggested;
            std::optional<QString> path = chosenPath; // a copy: the member stays for the checks
            co_return path;
        };
        // A fixed clock makes the generated file name predictable.
        deps.nowMs = [] { return qint64(1700000000123); };
        // Short, so that the test of a late answer does not have to wait long.
        deps.wechatLimit = 100ms;
        viewModel = std::make_unique<SharePosterViewModel>(posterTestLink(QStringLiteral("community"), 7), std::move(deps));
        QObject::connect(viewModel.get(), &SharePosterViewModel::stateChanged, [this] {
            const QString status = viewModel->state().status.value_or(QString());
            // The signal also fires for changes in other fields, so a repeat of the last status is
            // dropped. A missing status is logged as an empty string.
            if (statuses.isEmpty() || statuses.last() != status)
                statuses << status;
        });
        QObject::connect(viewModel.get(), &SharePosterViewModel::toastRequested,
            [this](const QString &message, SharePosterViewModel::ToastKind) { toasts << message; });
    }

    // Lists the event types in the order in which the server received them. Requests without a
    // JSON body are skipped.
    QStringList events() const
    {
        QStringList out;
        for (const auto &request : net.server.requests())
            if (request.json)
                out << QString::fromStdString(request.json->at("event_type").get<std::string>());
        return out;
    }
};

TEST(SharePosterViewModelTest, SavingRecordsTheSaveBeforeTheDialogAndReportsTheOutcome)
{
    PosterActionFixture f;
    // No platform means saving to a file; passing a platform means sharing to it.
    testsupport::runTask(f.viewModel->act(std::nullopt));
    EXPECT_EQ(f.statuses,
        (QStringList { QStringLiteral("正在生成海报…"), QStringLiteral("正在保存海报…"),
            QStringLiteral("dialog:marovane_community_7_1700000000123.png"), QStringLiteral("已保存图片文件") }));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("已保存图片文件") });
    EXPECT_FALSE(f.viewModel->state().busy);
    QFile saved(*f.chosenPath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("\x89PNG-bytes"));
    // The event travels separately from the action, so it may arrive after act() has returned.
    testsupport::runUntil([&] { return !f.events().isEmpty(); });
    EXPECT_EQ(f.events(), QStringList { QStringLiteral("poster_save") });

    f.statuses.clear();
    f.toasts.clear();
    // The chooser now returns no path, as after a cancel. That outcome is given as a status
    // without a toast.
    f.chosenPath.reset();
    testsupport::runTask(f.viewModel->act(std::nullopt));
    EXPECT_EQ(f.viewModel->state().status, QStringLiteral("已取消保存"));
    EXPECT_TRUE(f.toasts.isEmpty());
    // The cancelled save is recorded too, taking the total from 1 to 2: the event does not depend
    // on a file being written.
    testsupport::runUntil([&] { return f.events().size() == 2; });

    f.toasts.clear();
    // Linux does not let files be created directly in /proc, so the write fails whatever the
    // user's rights are.
    f.chosenPath = QStringLiteral("/proc/share-poster-test.png");
    testsupport::runTask(f.viewModel->act(std::nullopt));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试") });

    f.toasts.clear();
    f.renderFails = true;
    testsupport::runTask(f.viewModel->act(std::nullopt));
    EXPECT_EQ(f.viewModel->state().status, QStringLiteral("海报生成失败，请稍后重试"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("海报生成失败，请稍后重试") });
    // A failed render must also clear the busy state, or further actions would be ignored.
    EXPECT_FALSE(f.viewModel->state().busy);
}

TEST(SharePosterViewModelTest, WechatFollowsTheCapabilityTheBridgeAndItsTimeLimit)
{
    PosterActionFixture f;
    testsupport::runTask(f.viewModel->act(SharePlatform::wechat));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("微信暂不可用，请确认已安装后重试") });
    // With the capability off the action is refused before any rendering, and it leaves no status
    // behind.
    EXPECT_EQ(f.rendered, 0);
    EXPECT_FALSE(f.viewModel->state().status.has_value());

    f.capabilities.wechat = true;
    f.toasts.clear();
    f.bridge->failure = QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享");
    // The bridge receives the PNG together with the chosen target before it reports failure, so
    // the send is recorded although it did not succeed.
    testsupport::runTask(f.viewModel->act(SharePlatform::wechat, WechatShareTarget::moments));
    ASSERT_EQ(f.bridge->pngs.size(), 1);
    EXPECT_EQ(f.bridge->pngs[0].target, WechatShareTarget::moments);
    EXPECT_EQ(f.bridge->pngs[0].fileName, "marovane_community_7_1700000000123");
    EXPECT_EQ(f.viewModel->state().status, QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享") });
    EXPECT_FALSE(f.viewModel->state().busy);

    // No answer in time: the buttons stay disabled until the late answer.
    f.bridge->failure.reset();
    // The bridge now keeps its answer back until release(), well past the limit of 100 ms. act()
    // returns at the limit while the share itself is still unanswered.
    f.bridge->hold = true;
    f.toasts.clear();
    testsupport::runTask(f.viewModel->act(SharePlatform::wechat));
    EXPECT_EQ(f.viewModel->state().status, QStringLiteral("微信响应待确认，请先切到微信查看，避免重复分享"));
    EXPECT_EQ(f.toasts, QStringList { QStringLiteral("微信响应较慢，请先切到微信查看") });
    EXPECT_TRUE(f.viewModel->state().busy);
    testsupport::runTask(f.viewModel->act(std::nullopt)); // ignored while busy
    // The failed share and the unanswered one rendered once each. The share refused for lack of
    // the capability and the save ignored while busy added nothing.
    EXPECT_EQ(f.rendered, 2);
    // A message in the late answer means a refusal. It replaces the waiting status and clears both
    // the busy and the pending flag.
    f.bridge->release(QStringLiteral("微信未接受分享请求，请先保存海报后手动分享"));
    testsupport::runUntil([&] { return !f.viewModel->state().busy; });
    EXPECT_EQ(f.viewModel->state().status, QStringLiteral("微信未接受分享请求，请先保存海报后手动分享"));
    EXPECT_FALSE(f.viewModel->state().wechatPending);
    testsupport::runUntilSettled();
    EXPECT_TRUE(f.events().isEmpty()); // nothing was accepted
}

TEST(SharePosterViewModelTest, AnotherSessionStopsActionsAndLateAnswers)
{
    PosterActionFixture f;
    f.capabilities.wechat = true;
    f.bridge->hold = true;
    testsupport::runTask(f.viewModel->act(SharePlatform::wechat));
    // Taken while the share is still waiting. The identity changes before the answer is released,
    // so the state must stay exactly as it is here: a late answer from the old session may not
    // touch it.
    const SharePosterViewState before = f.viewModel->state();
    f.identity = SessionIdentity { 2, QStringLiteral("88") };
    f.bridge->release();
    testsupport::runUntilSettled();
    EXPECT_EQ(f.viewModel->state(), before);
    EXPECT_FALSE(f.viewModel->isCurrent());
    const int renders = f.rendered;
    testsupport::runTask(f.viewModel->act(std::nullopt));
    EXPECT_EQ(f.rendered, renders);
}

// The page in a shown window over a signed-in session; shots go to SHARE_SHOTS_DIR when it is set.
struct PosterPageFixture {
    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    // Declared after the container, so the pages parented to it are destroyed before the container
    // they were built from.
    QWidget window;

    PosterPageFixture()
    {
        ShareCapabilities capabilities;
        capabilities.poster = true;
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(net.client()),
            shareCapabilitiesProvider.overrideWithValue(capabilities),
        });
        signIn(QStringLiteral("77"));
        if (!qEnvironmentVariable("SHARE_SHOTS_DIR").isEmpty())
            NuvoTheme::light().apply(*qApp); // the app's look, for the shots
        window.show();
    }

    ~PosterPageFixture()
    {
        // The style sheet belongs to the application object and would carry over into later tests,
        // so it is reset.
        if (!qEnvironmentVariable("SHARE_SHOTS_DIR").isEmpty())
            qApp->setStyleSheet(QString());
    }

    // Called once at construction for user 77. A later call with another id replaces the session
    // under a page that is already open.
    void signIn(const QString &userId)
    {
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("a") + userId, QStringLiteral("entry_home"), QStringLiteral("r"),
                { .persist = false, .startsNewAuthentication = true, .userId = userId });
        testsupport::drainEvents();
    }

    // The window owns the page, so a test may delete it early or leave it to the fixture. Waiting
    // for things to settle means that sizes read afterwards come from the finished layout.
    SharePosterPreviewPage *open(const ShareLink &link, QSize size)
    {
        window.resize(size);
        auto *page = new SharePosterPreviewPage(*container, SharePosterPreviewPage::holderMaker(*container, link), &window);
        page->resize(size);
        page->show();
        testsupport::runUntilSettled();
        return page;
    }

    // Does nothing unless the shots directory is set, so tests can call it unconditionally.
    static void shoot(QWidget *widget, const QString &name)
    {
        const QString dir = qEnvironmentVariable("SHARE_SHOTS_DIR");
        if (!dir.isEmpty())
            widget->grab().save(QDir(dir).filePath(name));
    }
};

TEST(SharePosterPageTest, LaysOutThePreviewAndButtonsByWidthAndLeavesTheOldSession)
{
    PosterPageFixture f;
    SharePosterPreviewPage *narrow = f.open(posterTestLink(QStringLiteral("community"), 7), QSize(390, 844));
    // The height is 358 x 4 / 3 = 477.3, which comes out as 477.
    EXPECT_EQ(narrow->previewBox()->size(), QSize(358, 477)); // the 390 less the 2 x 16 padding, 3:4
    EXPECT_TRUE(narrow->buttonsStacked());
    EXPECT_EQ(narrow->saveButton()->width(), 390 - 2 * 16);
    EXPECT_TRUE(narrow->saveButton()->isVisible());
    // The fixture switches on the poster capability and not WeChat, so that button stays hidden.
    EXPECT_FALSE(narrow->wechatButton()->isVisible());
    PosterPageFixture::shoot(narrow, QStringLiteral("share-poster-narrow.png"));
    // Removed before the second page opens, so the window holds one preview at a time.
    delete narrow;

    ScriptedImageLoader loader;
    QImage avatar(300, 200, QImage::Format_RGB32);
    avatar.fill(QColor(0x40, 0x70, 0xB0));
    // The avatar is the one address given an image here; the cover has none, so loading the wrong
    // one would not deliver a picture.
    loader.images.insert(QStringLiteral("https://img.example/avatar.png"), avatar);
    // Attached to the window before the page opens, so that the page's picture goes through this
    // loader from its first request.
    ImageLoaderScope::attach(&f.window, &loader);
    ShareLink creator = posterTestLink(QStringLiteral("creator"), 3);
    creator.presentation.imageUrl = QStringLiteral("https://img.example/cover.png");
    creator.presentation.avatarUrl = QStringLiteral("https://img.example/avatar.png");
    SharePosterPreviewPage *wide = f.open(creator, QSize(1280, 900));
    // The picture arrives asynchronously, so the request log is read once the image is there.
    testsupport::runUntil([&] { return !wide->canvas()->picture()->image().isNull(); });
    ASSERT_EQ(loader.requests.size(), 1);
    EXPECT_EQ(loader.requests[0].address, "https://img.example/avatar.png"); // the avatar, not the cover
    // The requested size is a fixed square and does not follow the 300 x 200 source.
    EXPECT_EQ(loader.requests[0].decodeSize, QSize(256, 256));
    // At 1280 the window width no longer limits the preview, which stops at 360 x 480, while the
    // 390 window above allowed 358.
    EXPECT_EQ(wide->previewBox()->width(), 360);
    EXPECT_EQ(wide->previewBox()->height(), 480);
    EXPECT_FALSE(wide->buttonsStacked());
    PosterPageFixture::shoot(wide, QStringLiteral("share-poster-wide.png"));

    // Changes the user while the page is open. signIn() drains the events, so the page has already
    // swapped its save button for the notice when the checks run.
    f.signIn(QStringLiteral("88"));
    EXPECT_TRUE(wide->notCurrentLabel()->isVisible());
    EXPECT_EQ(wide->notCurrentLabel()->text(), "登录状态已变化，请返回后重新分享");
    EXPECT_FALSE(wide->saveButton()->isVisible());
}

} // namespace
