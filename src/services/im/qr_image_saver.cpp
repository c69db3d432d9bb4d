#include "services/im/qr_image_saver.h"

#include "services/im/chat_attachment_names.h"
#include "services/im/chat_attachment_writer.h"

QrImageSaveException::QrImageSaveException()
    : std::runtime_error("无法写入所选位置，请重新选择保存位置或检查文件夹权限后重试")
{
}

QrImageSaveException::QrImageSaveException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

QCoro::Task<QrImageSaveResult> saveQrImage(QByteArray pngBytes, QString fileName, SaveLocationChooser chooseLocation)
{
    const QString suggested = ChatAttachmentNames::qrImageFileName(fileName);
    if (!chooseLocation)
        throw QrImageSaveException();
    std::optional<QString> target;
    try {
        auto choosing = chooseLocation(suggested);
        target = co_await std::move(choosing);
    } catch (...) {
        throw QrImageSaveException();
    }
    if (!target || target->isEmpty())
        co_return QrImageSaveResult::cancelled;
    if (!ChatAttachmentWriter::writeBytes(*target, pngBytes))
        throw QrImageSaveException();
    co_return QrImageSaveResult::saved;
}
