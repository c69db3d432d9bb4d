#pragma once

#include "platform/media/picked_image_file.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class CancelToken;
class PublishPostPageState;
class QWidget;
struct PostWatermarkPolicy;
struct PublishPostPageFields;

// The publish editor's images: reading picked files, uploading at most three at a time, deleting, retrying and
// reordering, and the server-side preparation that turns the uploaded set into the images exactly as they will be
// published. Every change that alters that outcome drops the preview and prepares again; a repeated preparation of
// the same input is not sent, and one sent again carries the same idempotency key. Its state lives in the page
// state's fields, so the page draws one snapshot.
class PublishImageQueue final {
public:
    static constexpr int kMaxImages = 9;
    static constexpr int kMaxConcurrentUploads = 3;
    // A picked file larger than this is not read and counts as unreadable.
    static constexpr qint64 kMaxImageFileBytes = 20LL * 1024 * 1024;
    // The notice of a publication whose outcome is not confirmed.
    static inline const QString kPendingNotice = QStringLiteral("上次发布结果待确认，请点击“确认发布结果”，避免重复发布。");

    explicit PublishImageQueue(PublishPostPageState &page);
    ~PublishImageQueue();

    // Through postImagePickerProvider above parent; unreadable files are counted in one toast, files past the
    // ninth image are dropped silently.
    [[nodiscard]] QCoro::Task<void> pickImages(QWidget *parent);
    void drainUploadQueue();
    // An upload's progress report: shown in steps of at least 0.02, and always once complete.
    void applyProgress(int localId, qint64 sent, qint64 total);
    void retryUpload(int localId);
    void deleteImage(int localId);
    void cancelUploads(const QString &reason);

    [[nodiscard]] bool canPick() const;
    [[nodiscard]] bool canSort() const;
    // The sort sheet's answer: accepted only as a permutation of the current images.
    void applyOrder(const QList<qint64> &localIds);
    // A policy returned by the watermark sheet.
    void applyPolicy(const PostWatermarkPolicy &policy);
    [[nodiscard]] bool canEditWatermark() const;

    // True when a complete preview for the current input exists at its end.
    [[nodiscard]] QCoro::Task<bool> prepareImages();
    // prepareImages without waiting for it.
    void startPreparation();

    [[nodiscard]] QString watermarkNotice() const;
    // "重试图片处理" is offered after a failed preparation.
    [[nodiscard]] bool canRetryPreparation() const;
    [[nodiscard]] QStringList sourceIds() const;
    [[nodiscard]] bool hasPendingImages() const;
    [[nodiscard]] bool hasFailedImages() const;

    // Drops the preview inside a state change; the key of an input survives so a retry reuses it.
    static void invalidate(PublishPostPageFields &fields);
    // The compact JSON text of [source ids, scope, community id or null, policy token].
    [[nodiscard]] static QString fingerprint(
        const QStringList &sourceIds, const QString &scope, std::optional<qint64> communityId, const QString &token);
    // The picker's type, else by the name's ending: ".png", ".webp", anything else JPEG.
    [[nodiscard]] static QString mimeTypeFor(const PickedImageFile &file, const QString &fileName);

private:
    [[nodiscard]] QCoro::Task<void> uploadImage(int localId);
    void markUploadFailed(int localId, const QString &message);
    [[nodiscard]] bool isListed(int localId) const;

    PublishPostPageState &m_page;
    QHash<int, std::shared_ptr<CancelToken>> m_uploadTokens;
};
