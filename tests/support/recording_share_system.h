#pragma once

#include "async/completer.h"
#include "platform/share/share_system.h"
#include "platform/share/share_system_error.h"

#include <QList>
#include <QStringList>

#include <optional>

namespace testsupport {

// A share bridge that records what it was asked and answers as scripted: accepted, a shareSystemError() with
// the given message, or (hold) an answer the test gives later through release().
class RecordingShareSystem final : public ShareSystem {
public:
    struct LinkShare {
        SharePlatform platform;
        QString description;
        QString thumbnailUrl;
        QString title;
        QString webpageUrl;
    };
    struct PngShare {
        QByteArray bytes;
        QString fileName;
        SharePlatform platform;
        WechatShareTarget target;
    };

    std::optional<QString> failure; // the message every share fails with
    bool hold = false;
    QList<LinkShare> links;
    QList<PngShare> pngs;

    QCoro::Task<void> shareLink(SharePlatform platform, QString description, QString thumbnailUrl, QString title,
        QString webpageUrl) override
    {
        links.append({ platform, description, thumbnailUrl, title, webpageUrl });
        auto answering = answer();
        co_await std::move(answering);
    }

    QCoro::Task<void> sharePng(
        QByteArray pngBytes, QString fileName, SharePlatform platform, WechatShareTarget target) override
    {
        pngs.append({ pngBytes, fileName, platform, target });
        auto answering = answer();
        co_await std::move(answering);
    }

    // Settles the held request: accepted, or failed with the message.
    void release(std::optional<QString> failureMessage = std::nullopt)
    {
        if (failureMessage)
            m_pending.fail(shareSystemError(*failureMessage));
        else
            m_pending.complete();
    }

private:
    QCoro::Task<void> answer()
    {
        if (hold) {
            m_pending = Completer<void>();
            auto waiting = m_pending.future();
            co_await std::move(waiting);
        }
        if (failure)
            throw shareSystemError(*failure);
    }

    Completer<void> m_pending;
};

} // namespace testsupport
