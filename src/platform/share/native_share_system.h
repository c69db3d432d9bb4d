#pragma once

#include "platform/share/share_system.h"

#include <memory>

class PlatformMessenger;

// The share bridge of this desktop build. WeChat has no SDK here, so every WeChat request fails at once with a
// hint to save the picture and share it by hand. Douyin goes through the host channel
// "com.pelvorix.cobo/douyin_share" (method "shareImage"), which only answers where a native side is installed.
class NativeShareSystem final : public ShareSystem {
public:
    static inline const QString kDouyinChannel = QStringLiteral("com.pelvorix.cobo/douyin_share");

    struct Settings {
        QString wechatAppId;
        QString douyinClientKey;
        // The build's values.
        [[nodiscard]] static Settings fromBuild();
    };

    // messenger: where the Douyin channel is sent; none behaves like a host without a native side.
    NativeShareSystem(Settings settings, std::shared_ptr<PlatformMessenger> messenger);

    [[nodiscard]] QCoro::Task<void> shareLink(SharePlatform platform, QString description, QString thumbnailUrl,
        QString title, QString webpageUrl) override;
    [[nodiscard]] QCoro::Task<void> sharePng(
        QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target) override;

    // The text shown for a Douyin channel error code.
    [[nodiscard]] static QString douyinErrorMessage(const QString &code);

private:
    [[nodiscard]] QCoro::Task<bool> invokeDouyin(QString method, QByteArray bytes, QString state);

    Settings m_settings;
    std::shared_ptr<PlatformMessenger> m_messenger;
};
