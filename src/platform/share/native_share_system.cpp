/*
 * Checks a share request and either refuses it with a text for the user or sends it to the Douyin
 * host channel. A poster passes the checks in sharePng(), then invokeDouyin() packs the arguments,
 * awaits the answer and turns platform error codes into user texts through douyinErrorMessage().
 * Failures travel inside the returned task, so callers see them when they await it.
 */
#include "platform/share/native_share_system.h"

#include "config/build_config.h"
#include "platform/channels/platform_channel_error.h"
#include "platform/channels/platform_method_channel.h"
#include "platform/share/share_system_error.h"
#include "utils/json.h"
#include "utils/text.h"

#include <QHash>

namespace {

constexpr QStringView kDouyinNotConfiguredText = u"抖音分享尚未完成配置";

// There is no WeChat SDK on this desktop platform: every WeChat path stops here first.
[[noreturn]] void failWechatNotReady()
{
    throw shareSystemError(QStringLiteral("当前平台不支持原生微信分享，请保存图片后手动分享"));
}

} // namespace

NativeShareSystem::Settings NativeShareSystem::Settings::fromBuild()
{
    return Settings { QStringLiteral(MAROVANE_BUILD_WECHAT_APP_ID), QStringLiteral(MAROVANE_BUILD_DOUYIN_CLIENT_KEY) };
}

NativeShareSystem::NativeShareSystem(Settings settings, std::shared_ptr<PlatformMessenger> messenger)
    : m_settings(std::move(settings))
    , m_messenger(std::move(messenger))
{
}

QCoro::Task<void> NativeShareSystem::shareLink(
    SharePlatform, QString, QString, QString, QString)
{
    failWechatNotReady();
    // Never reached, but its presence makes this function a coroutine, so the error is kept in the
    // task instead of being thrown at the call.
    co_return;
}

QCoro::Task<void> NativeShareSystem::sharePng(
    QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target)
{
    // The checks run from the request itself to the setup: an empty image is reported as such even
    // for WeChat, which would be refused further down anyway.
    if (pngBytes.isEmpty())
        throw shareSystemError(QStringLiteral("海报图片为空"));
    // Moments exists only in WeChat, so this pair is refused before the target is dropped; the
    // Douyin call does not carry it.
    if (target == WechatShareTarget::moments && platform != SharePlatform::wechat)
        throw shareSystemError(QStringLiteral("朋友圈仅支持微信图片分享"));
    if (platform != SharePlatform::wechat) {
        if (Text::isBlank(m_settings.douyinClientKey))
            throw shareSystemError(kDouyinNotConfiguredText.toString());
        auto invoking = invokeDouyin(QStringLiteral("shareImage"), std::move(pngBytes), std::move(fileName));
        const bool accepted = co_await std::move(invoking);
        // False covers both a plain refusal and an answer that is not a boolean.
        if (!accepted)
            throw shareSystemError(QStringLiteral("当前抖音版本不支持此分享"));
        co_return;
    }
    failWechatNotReady();
}

QCoro::Task<bool> NativeShareSystem::invokeDouyin(QString method, QByteArray bytes, QString state)
{
    const QString clientKey = Text::trim(m_settings.douyinClientKey);
    if (clientKey.isEmpty())
        throw shareSystemError(kDouyinNotConfiguredText.toString());
    Json arguments = Json::object();
    // Sent as a binary value, because PNG bytes are not valid UTF-8 and could not travel as a JSON
    // string.
    arguments["bytes"] = Json::binary(Json::binary_t::container_type(bytes.begin(), bytes.end()));
    // For an image share this holds the file name passed by sharePng().
    arguments["state"] = state.toStdString();
    arguments["clientKey"] = clientKey.toStdString();
    const PlatformMethodChannel channel(kDouyinChannel, m_messenger);
    Json answer;
    try {
        auto invoking = channel.invokeMethod(std::move(method), std::move(arguments));
        answer = co_await std::move(invoking);
    } catch (const PlatformChannelError &error) {
        // Only an answer of the platform side carries a code; a host without a native side passes through.
        if (error.kind() != PlatformChannelError::Kind::platform)
            throw;
        throw shareSystemError(douyinErrorMessage(error.code()));
    }
    // The type is tested first, since reading a bool from null or a string would throw; such
    // answers count as not accepted.
    co_return answer.is_boolean() && answer.get<bool>();
}

QString NativeShareSystem::douyinErrorMessage(const QString &code)
{
    static const QHash<QString, QString> kMessages {
        { QStringLiteral("douyin_not_installed"), QStringLiteral("请先安装抖音") },
        { QStringLiteral("douyin_unavailable"), QStringLiteral("请先安装抖音") },
        { QStringLiteral("douyin_photo_denied"), QStringLiteral("请在系统设置中允许添加照片") },
        { QStringLiteral("douyin_not_configured"), kDouyinNotConfiguredText.toString() },
        { QStringLiteral("douyin_init_failed"), kDouyinNotConfiguredText.toString() },
        { QStringLiteral("douyin_invalid_link"), QStringLiteral("分享内容无效") },
        { QStringLiteral("douyin_invalid_image"), QStringLiteral("分享内容无效") },
    };
    // A code outside the table, including an empty one, gets the general "try again later" text.
    return kMessages.value(code, QStringLiteral("抖音分享失败，请稍后重试"));
}
