/*
 * Answers picture requests from the images map. load() records the request and, while hold is set,
 * waits on a completer shared by the held loads until release() completes it. The map is searched
 * only after the wait, so pictures added meanwhile are found.
 */
#include "platform/images/scripted_image_loader.h"

#include "async/cancellable_wait.h"
#include "platform/images/image_scaling.h"
#include "utils/client_error.h"

#include <QPointer>

ScriptedImageLoader::ScriptedImageLoader(QObject *parent)
    : ImageLoader(parent)
{
}

QCoro::Task<QImage> ScriptedImageLoader::load(QString address, QSize decodeSize, CancelTokenPtr cancelToken)
{
    const QPointer<ScriptedImageLoader> self(this);
    requests.append({ address, decodeSize });
    if (hold) {
        if (!m_pending)
            m_pending.emplace();
        auto released = cancellableWait(m_pending->future(), cancelToken);
        co_await std::move(released);
        if (!self)
            throw ClientError::pictureState(QStringLiteral("image loader destroyed"));
    }
    const auto it = images.constFind(address);
    if (it == images.cend() || it->isNull())
        throw ClientError::pictureFormat(QStringLiteral("no scripted picture for the address"));
    QImage image = *it;
    // Only shrinks: 400x200 asked at 100x100 becomes 100x50.
    if (decodeSize.isValid() && !decodeSize.isEmpty()
        && (image.width() > decodeSize.width() || image.height() > decodeSize.height()))
        image = ImageScaling::smoothScaled(image, image.size().scaled(decodeSize, Qt::KeepAspectRatio));
    co_return image;
}

QImage ScriptedImageLoader::cached(const QString &, QSize) const
{
    return {};
}

void ScriptedImageLoader::release()
{
    if (!m_pending)
        return;
    // The member is emptied before completing, so a held load started by a resumed caller waits on
    // a new completer.
    Completer<void> pending = *m_pending;
    m_pending.reset();
    pending.complete();
}
