/*
 * Gives callers the trimmed address or asset id of an upload, or throws when the one they need is
 * blank.
 */
#include "api/media/uploaded_image.h"

#include "utils/client_error.h"
#include "utils/text.h"

QString UploadedImage::requireUrl() const
{
    const QString trimmed = Text::trim(url);
    if (trimmed.isEmpty())
        throw ClientError::mediaFormat(QStringLiteral("公开图片上传响应缺少地址"));
    return trimmed;
}

QString UploadedImage::requireAssetId() const
{
    // An absent id becomes an empty string, so absent and blank ids fail in the same check.
    const QString trimmed = Text::trim(assetId.value_or(QString()));
    if (trimmed.isEmpty())
        throw ClientError::mediaFormat(QStringLiteral("受控图片上传响应缺少资产标识"));
    return trimmed;
}
