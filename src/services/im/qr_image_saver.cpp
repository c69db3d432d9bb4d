/*
 * Asks the supplied chooser for a target and writes the PNG bytes there; a cancel is a normal
 * result, while a failed dialog or write becomes one QrImage error.
 */
#include "services/im/qr_image_saver.h"

#include "services/im/chat_attachment_names.h"
#include "services/im/chat_attachment_writer.h"

ClientError qrImageSaveError()
{
    return ClientError(ClientError::Domain::QrImage, ClientError::Kind::Storage,
        QStringLiteral("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试"), true);
}

ClientError qrImageSaveError(const QString &message)
{
    return ClientError(ClientError::Domain::QrImage, ClientError::Kind::Format, message, true);
}

std::optional<QString> qrImageFailureText(const ClientError &error)
{
    return error.domain() == ClientError::Domain::QrImage ? std::optional<QString>(error.message()) : std::nullopt;
}

QCoro::Task<QrImageSaveResult> saveQrImage(QByteArray pngBytes, QString fileName, SaveLocationChooser chooseLocation)
{
    const QString suggested = ChatAttachmentNames::qrImageFileName(fileName);
    if (!chooseLocation)
        throw qrImageSaveError();
    std::optional<QString> target;
    try {
        auto choosing = chooseLocation(suggested);
        target = co_await std::move(choosing);
    } catch (...) {
        // Whatever the chooser threw is replaced, so qrImageFailureText() has a text to show for
        // it.
        throw qrImageSaveError();
    }
    // An empty path counts as a cancel just like no path, so the writer is not called with one.
    if (!target || target->isEmpty())
        co_return QrImageSaveResult::cancelled;
    if (!ChatAttachmentWriter::writeBytes(*target, pngBytes))
        throw qrImageSaveError();
    co_return QrImageSaveResult::saved;
}
