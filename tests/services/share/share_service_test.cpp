/*
 * Tests sharing at three levels: which share options an API origin allows, how ShareService
 * combines the platform bridge with the recording of share intents, and how NativeShareSystem
 * checks a request and translates the host's answers. The service tests use the real repository
 * against a loopback server, so intents are observed as HTTP requests, while a recording bridge
 * stands in for the platform. The native tests put a scripted handler behind the Douyin channel.
 * Intents are sent in the background, so these tests have to wait for them before counting.
 */
#include "services/share/share_service.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/share/network_share_repository.h"
#include "models/share/share_capabilities.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_method_call.h"
#include "platform/channels/standard_method_codec.h"
#include "platform/share/native_share_system.h"
#include "platform/share/share_system_error.h"
#include "support/recording_share_system.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::FakeResponse;

// Turns the end of a share into one comparable string: the user-facing text for a share failure,
// or a bracketed marker for acceptance or for another ClientError. Exceptions of other types pass
// through and fail the test.
QString shareFailureText(QCoro::Task<void> task)
{
    try {
        testsupport::runTask(std::move(task));
    } catch (const ClientError &error) {
        return shareSystemFailureText(error).value_or(QStringLiteral("<not a share failure>"));
    }
    return QStringLiteral("<accepted>");
}

TEST(ShareCapabilitiesTest, CopyChatAndPosterFollowAnHttpsOriginWithAHost)
{
    // Surrounding spaces and a trailing slash are accepted, as are an IP address and a port. A
    // plain http scheme, a missing scheme, a missing host and a space inside the host each turn
    // the options off.
    const struct {
        const char *origin;
        bool usable;
    } cases[] = {
        { "https://api.marovane.com", true },
        { "  https://api.marovane.com/  ", true },
        { "https://127.0.0.1:8443", true },
        { "http://api.marovane.com", false },
        { "https://", false },
        { "api.marovane.com", false },
        { "", false },
        { "https://exa mple.com", false },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.origin);
        const ShareCapabilities capabilities = ShareCapabilities::forApiOrigin(QString::fromUtf8(row.origin));
        EXPECT_EQ(capabilities.copyLink, row.usable);
        EXPECT_EQ(capabilities.chat, row.usable);
        EXPECT_EQ(capabilities.poster, row.usable);
        // WeChat and Douyin stay off in each row, so any() depends on the three origin-based
        // options alone.
        EXPECT_EQ(capabilities.any(), row.usable);
        EXPECT_FALSE(capabilities.wechat);
        EXPECT_FALSE(capabilities.douyin);
    }
}

// The service over the real repository against the loopback server and a scripted bridge.
struct ShareServiceFixture : testsupport::NetworkClientFixture {
    // Shared with the service, so a test can read what was passed to the bridge or set a failure
    // on it. It has to be declared before the service, whose initialiser uses it.
    std::shared_ptr<testsupport::RecordingShareSystem> bridge = std::make_shared<testsupport::RecordingShareSystem>();
    ShareService service { std::make_shared<NetworkShareRepository>(client()), bridge,
        QStringLiteral("https://cdn.example/share-card.png") };
    ShareLink link;

    ShareServiceFixture()
    {
        // The default answer accepts a POST to any path under share-links. A test can register
        // another answer for the same prefix to make recording fail.
        server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links/"),
            testsupport::always(FakeResponse::envelope(nullptr)));
        link.shareId = 15;
        link.shareUrl = QStringLiteral("https://m.example/s/abc");
        link.presentation.title = QStringLiteral("标题");
        link.presentation.summary = QStringLiteral("摘要");
        // The spaces around the URL are deliberate: the link test expects the bridge to receive it
        // trimmed.
        link.presentation.imageUrl = QStringLiteral("  https://img.example/a.png ");
    }

    // Reduces each recorded event request to its path, event type and share mode, in the order of
    // the server's list. Share 15 with a copied link gives "/api/v1/share-links/15/events
    // copy_link/link". Requests to other paths or without a JSON body are left out.
    QStringList events() const
    {
        QStringList out;
        for (const auto &request : server.requests()) {
            if (request.path.endsWith(QStringLiteral("/events")) && request.json)
                out << request.path + u' ' + QString::fromStdString(request.json->at("event_type").get<std::string>())
                        + u'/' + QString::fromStdString(request.json->at("share_mode").get<std::string>());
        }
        return out;
    }

    // The destructor body runs before the members are destroyed, so requests are ended while the
    // service and bridge still exist.
    ~ShareServiceFixture() { endRequests(); }
};

TEST(ShareServiceTest, RecordsIntentsWithoutWaitingAndDropsTheirFailures)
{
    ShareServiceFixture f;
    f.service.recordIntent(f.link, ShareService::kCopyLinkEvent, ShareService::kLinkMode);
    EXPECT_TRUE(f.server.requests().isEmpty()); // returned before anything was sent
    // The call gives back nothing to wait on, so the test runs the event loop until the request
    // shows up at the server.
    testsupport::runUntil([&] { return !f.events().isEmpty(); });
    EXPECT_EQ(f.events(), QStringList { QStringLiteral("/api/v1/share-links/15/events copy_link/link") });

    // From here on the server answers events with a 500. The intent still has to be sent, and its
    // failure must not reach the caller.
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v1/share-links/"),
        testsupport::always(FakeResponse::json(500, Json { { "code", 50000 } })));
    f.service.recordIntent(f.link, ShareService::kPosterSaveEvent, ShareService::kPosterMode);
    testsupport::runUntil([&] { return f.events().size() == 2; });
    // Seeing the request does not mean its answer was handled. Settling lets the 500 come back
    // while the test is still running.
    testsupport::runUntilSettled();
}

TEST(ShareServiceTest, PlatformSharesRecordTheirIntentOnlyOnceTheBridgeAccepted)
{
    ShareServiceFixture f;
    testsupport::runTask(f.service.shareLink(f.link));
    ASSERT_EQ(f.bridge->links.size(), 1);
    // No platform was passed to shareLink, so this also pins WeChat as the default.
    EXPECT_EQ(f.bridge->links[0].platform, SharePlatform::wechat);
    EXPECT_EQ(f.bridge->links[0].title, "标题");
    EXPECT_EQ(f.bridge->links[0].description, "摘要");
    EXPECT_EQ(f.bridge->links[0].thumbnailUrl, "https://img.example/a.png");
    EXPECT_EQ(f.bridge->links[0].webpageUrl, "https://m.example/s/abc");
    testsupport::runTask(f.service.sharePoster(
        f.link, QByteArray("png"), QStringLiteral("marovane_post_1_2"), SharePlatform::wechat, WechatShareTarget::moments));
    // Both intents travel in the background. Waiting for two of them comes first, then their order
    // and modes are compared: link for the first share, poster for the second.
    testsupport::runUntil([&] { return f.events().size() == 2; });
    EXPECT_EQ(f.events(),
        (QStringList { QStringLiteral("/api/v1/share-links/15/events system_share_intent/link"),
            QStringLiteral("/api/v1/share-links/15/events system_share_intent/poster") }));

    // The bridge now refuses, and its text must reach the caller unchanged for links and posters
    // alike.
    f.bridge->failure = QStringLiteral("微信未接受分享请求");
    EXPECT_EQ(shareFailureText(f.service.shareLink(f.link)), "微信未接受分享请求");
    EXPECT_EQ(shareFailureText(f.service.sharePoster(
                  f.link, QByteArray("png"), QString(), SharePlatform::wechat, WechatShareTarget::friends)),
        "微信未接受分享请求");
    // An intent sent by mistake would arrive late, so the count of two means something only once
    // outstanding work has settled.
    testsupport::runUntilSettled();
    EXPECT_EQ(f.events().size(), 2);
}

TEST(ShareServiceTest, ThumbnailIsTheFirstHttpsPictureElseTheShareCard)
{
    const QString card = QStringLiteral("https://cdn.example/card.png");
    // The post image is tried first, then the avatar, then the card. In the second row the image
    // is plain http, so the https avatar wins; in the last two rows neither address is https and
    // the card is used.
    const struct {
        const char *image;
        const char *avatar;
        const char *expected;
    } cases[] = {
        { "  https://img.example/p.png  ", "https://img.example/a.png", "https://img.example/p.png" },
        { "http://img.example/p.png", "https://img.example/a.png", "https://img.example/a.png" },
        { "http://img.example/p.png", "", "https://cdn.example/card.png" },
        { "", "ftp://x/y", "https://cdn.example/card.png" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.image);
        SharePresentation presentation;
        presentation.imageUrl = QString::fromUtf8(row.image);
        presentation.avatarUrl = QString::fromUtf8(row.avatar);
        EXPECT_EQ(ShareService::thumbnailUrl(presentation, card), QString::fromUtf8(row.expected));
    }
}

// The desktop bridge: WeChat is never there, Douyin only answers through its host channel.
struct NativeShareFixture {
    std::shared_ptr<LocalPlatformMessenger> host = std::make_shared<LocalPlatformMessenger>();
    // Filled by the channel handler, so an empty list proves that a check stopped the request
    // before it reached the host.
    QList<PlatformMethodCall> calls;
    // Called afresh for each message, so a test can change the answer between shares on one
    // bridge. The default is a success envelope holding true.
    std::function<QByteArray()> reply = [] { return StandardMethodCodec::encodeSuccessEnvelope(true); };

    NativeShareFixture()
    {
        host->setHostHandler(NativeShareSystem::kDouyinChannel,
            [this](QByteArray message) -> QCoro::Task<PlatformMessenger::Reply> {
                calls.append(*StandardMethodCodec::decodeMethodCall(message));
                co_return reply();
            });
    }

    // Each call makes a new bridge over the same host, so requests from bridges with different
    // client keys end up in one call list.
    NativeShareSystem bridge(const QString &clientKey) { return NativeShareSystem({ QString(), clientKey }, host); }
};

TEST(NativeShareSystemTest, ChecksInOrderAndNeverReachesWechatOnTheDesktop)
{
    NativeShareFixture f;
    NativeShareSystem bridge = f.bridge(QStringLiteral(" abcdefgh12345678 "));
    const QString wechatText = QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享");
    // This request is wrong twice, with no image bytes and with Moments chosen for Douyin. The
    // empty image is reported, which fixes the order of the two checks.
    EXPECT_EQ(shareFailureText(bridge.sharePng({}, QStringLiteral("n"), SharePlatform::douyin, WechatShareTarget::moments)),
        "海报图片为空");
    EXPECT_EQ(shareFailureText(bridge.sharePng("png", QStringLiteral("n"), SharePlatform::douyin, WechatShareTarget::moments)),
        "朋友圈仅支持微信图片分享");
    EXPECT_EQ(shareFailureText(bridge.sharePng("png", QStringLiteral("n"), SharePlatform::wechat, WechatShareTarget::friends)),
        wechatText);
    EXPECT_EQ(shareFailureText(bridge.shareLink(SharePlatform::wechat, {}, {}, {}, QStringLiteral("https://m/s/a"))),
        wechatText);
    // A client key of spaces counts as not configured, and this too is found before the host is
    // asked.
    EXPECT_EQ(shareFailureText(f.bridge(QStringLiteral("  ")).sharePng(
                  "png", QStringLiteral("n"), SharePlatform::douyin, WechatShareTarget::friends)),
        "抖音分享尚未完成配置");
    EXPECT_TRUE(f.calls.isEmpty());

    EXPECT_EQ(shareFailureText(bridge.sharePng("png", QStringLiteral("marovane_post_1_2"), SharePlatform::douyin,
                  WechatShareTarget::friends)),
        "<accepted>");
    ASSERT_EQ(f.calls.size(), 1);
    EXPECT_EQ(f.calls[0].method, "shareImage");
    const Json &arguments = f.calls[0].arguments;
    std::vector<std::string> keys;
    for (auto it = arguments.begin(); it != arguments.end(); ++it)
        keys.push_back(it.key());
    // This order is not alphabetical, so it holds only if the arguments keep the order in which
    // they were inserted. A sorted object would put clientKey before state.
    EXPECT_EQ(keys, (std::vector<std::string> { "bytes", "state", "clientKey" }));
    EXPECT_EQ(arguments.at("state"), "marovane_post_1_2");
    // The bridge was given this key with a space on either side, and the host receives it trimmed.
    EXPECT_EQ(arguments.at("clientKey"), "abcdefgh12345678");
    // The image must travel as raw binary and not as text, so the size is that of the three bytes
    // in "png".
    ASSERT_TRUE(arguments.at("bytes").is_binary());
    EXPECT_EQ(arguments.at("bytes").get_binary().size(), 3u);
}

TEST(NativeShareSystemTest, MapsDouyinAnswersAndErrorCodes)
{
    NativeShareFixture f;
    NativeShareSystem bridge = f.bridge(QStringLiteral("abcdefgh12345678"));
    // Repeats one valid request, so differences in the result come from the host's reply alone.
    const auto shareOnce = [&] {
        return shareFailureText(bridge.sharePng("png", QStringLiteral("n"), SharePlatform::douyin, WechatShareTarget::friends));
    };
    // A successful envelope is not enough: a null or false value inside it is reported as an
    // unsupported Douyin version.
    f.reply = [] { return StandardMethodCodec::encodeSuccessEnvelope(nullptr); };
    EXPECT_EQ(shareOnce(), "当前抖音版本不支持此分享");
    f.reply = [] { return StandardMethodCodec::encodeSuccessEnvelope(false); };
    EXPECT_EQ(shareOnce(), "当前抖音版本不支持此分享");
    // Several codes share one message, and a code that is not recognised falls back to the general
    // retry text. The host's own message "x" is not shown.
    const struct {
        const char *code;
        const char *message;
    } cases[] = {
        { "douyin_not_installed", "请先安装抖音" },
        { "douyin_unavailable", "请先安装抖音" },
        { "douyin_photo_denied", "请在系统设置中允许添加照片" },
        { "douyin_not_configured", "抖音分享尚未完成配置" },
        { "douyin_init_failed", "抖音分享尚未完成配置" },
        { "douyin_invalid_link", "分享内容无效" },
        { "douyin_invalid_image", "分享内容无效" },
        { "something_else", "抖音分享失败，请稍后重试" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.code);
        const QString code = QString::fromUtf8(row.code);
        f.reply = [code] { return StandardMethodCodec::encodeErrorEnvelope(code, QStringLiteral("x"), nullptr); };
        EXPECT_EQ(shareOnce(), QString::fromUtf8(row.message));
    }
}

} // namespace
