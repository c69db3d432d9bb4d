#include "components/messages/message_image_preview.h"

#include "components/common/nuvo_image_preview.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/local_message_image.h"
#include "models/im/im_message.h"
#include "models/im/chat_attachment_save_request.h"
#include "utils/client_error.h"

#include <QDateTime>
#include <QPointer>

QString MessageImagePreview::saveFileName(qint64 nowMillis)
{
    return QStringLiteral("image-") + QString::number(nowMillis) + QStringLiteral(".jpg");
}

QCoro::Task<void> MessageImagePreview::save(QWidget *context, QString imageUrl, Saver saver)
{
    QPointer<QWidget> guard(context);
    ChatAttachmentSaveRequest request;
    request.fileName = saveFileName(QDateTime::currentMSecsSinceEpoch());
    request.isImage = true;
    request.url = QUrl(imageUrl);
    // A sender's image may be linked over http; any other scheme is refused before a connection is made. The
    // download is bounded by the attachment rules' image limit and a failed write is reported as a failure.
    request.allowPlainHttp = true;
    QString notice;
    try {
        QCoro::Task<bool> run = saver(std::move(request));
        const bool written = co_await std::move(run);
        if (written)
            notice = kSavedText;
    } catch (const ClientError &error) {
        notice = error.isUserFacing() ? error.message() : kSaveFailedText;
    } catch (...) {
        notice = kSaveFailedText;
    }
    // A cancelled dialog writes nothing and says nothing.
    if (guard && !notice.isEmpty())
        NuvoToast::show(guard, notice);
}

NuvoImagePreview *MessageImagePreview::open(
    QWidget *context, const ImMessage &message, const QString &localPath, const Saver &saver, ImageLoader *loader)
{
    const QString fullUrl = message.image ? message.image->previewUrl() : QString();
    auto *thumbnail = new QWidget;
    auto *preview = new NuvoImagePreview(thumbnail, fullUrl, context);
    preview->hide();
    preview->setLoader(loader);
    preview->setShadedToolbar(true);
    const bool local = !localPath.trimmed().isEmpty();
    if (local) {
        preview->setPreviewBuilder([localPath] { return new LocalMessageImage(localPath, NuvoBoxFit::Contain); });
    } else if (saver && !fullUrl.trimmed().isEmpty()) {
        QPointer<QWidget> owner(context);
        // Not a coroutine itself: the save's frame holds copies of what it needs, not the closure.
        preview->setOnSave([owner, fullUrl, saver] { return save(owner.data(), fullUrl, saver); }, kSaveLabel);
    }
    preview->open();
    return preview;
}
