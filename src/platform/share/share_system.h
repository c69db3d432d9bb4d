#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Where a platform share goes.
enum class SharePlatform { wechat, douyin };
// A WeChat chat or WeChat Moments.
enum class WechatShareTarget { friends, moments };

// Hands links and poster images to outside apps (WeChat, Douyin). Each call completes once the platform
// accepted the request and fails with shareSystemError() otherwise; the error's message is meant for
// the user as it is.
class ShareSystem {
public:
    virtual ~ShareSystem() = default;

    [[nodiscard]] virtual QCoro::Task<void> shareLink(SharePlatform platform, QString description,
        QString thumbnailUrl, QString title, QString webpageUrl) = 0;
    // fileName: the base name the poster page gives the image.
    [[nodiscard]] virtual QCoro::Task<void> sharePng(
        QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target) = 0;
};
