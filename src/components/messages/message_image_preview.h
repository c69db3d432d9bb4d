#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ImageLoader;
class NuvoImagePreview;
class QWidget;
struct ChatAttachmentSaveRequest;
struct ImMessage;

// Opens an image message full screen over the window (the kit's NuvoImagePreview on a dark toolbar): an image
// still being sent shows its local file fitted inside the screen and offers no save; a received one loads its
// full address and offers "另存为图片".
class MessageImagePreview final {
public:
    using Saver = std::function<QCoro::Task<bool>(ChatAttachmentSaveRequest)>;

    static inline const QString kSaveLabel = QStringLiteral("另存为图片");
    static inline const QString kSavedText = QStringLiteral("已保存");
    static inline const QString kSaveFailedText = QStringLiteral("保存失败，请检查网络及相册权限");

    MessageImagePreview() = delete;

    // The preview is a child of `context`, which shows the toasts; the caller keeps it to close it.
    static NuvoImagePreview *open(QWidget *context, const ImMessage &message, const QString &localPath,
        const Saver &saver, ImageLoader *loader);
    // "image-" + milliseconds since the epoch + ".jpg".
    [[nodiscard]] static QString saveFileName(qint64 nowMillis);
    // Runs one save and shows its outcome as a toast on `context`.
    static QCoro::Task<void> save(QWidget *context, QString imageUrl, Saver saver);
};
