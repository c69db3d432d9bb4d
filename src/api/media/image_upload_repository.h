#pragma once

#include "api/media/uploaded_image.h"
#include "async/cancel_token.h"
#include "platform/http/request_options.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Uploads one image and answers where it is stored. Purposes: "post_source_image_v2" (post images, version 2
// "/post-images"), "avatar", "creator_cover", "community_cover", "chat_group_avatar", "report_evidence",
// "feedback_evidence" (all to "/media/images").
class ImageUploadRepository {
public:
    virtual ~ImageUploadRepository() = default;

    // Fails with ClientError::mediaFormat before sending when contentType is no media type; with ApiException
    // otherwise.
    [[nodiscard]] virtual QCoro::Task<UploadedImage> uploadImage(QByteArray bytes, QString fileName,
        QString contentType, QString purpose, CancelTokenPtr cancelToken = {}, ProgressCallback onSendProgress = {})
        = 0;

protected:
    ImageUploadRepository() = default;
};
