/*
 * Takes the picture out of an upload form and checks it in order: present, within the size limit,
 * known signature, readable. Each failed check throws its own API error, so a returned picture has
 * passed them all.
 */
#include "api/common/uploaded_picture.h"

#include "http/api_error.h"
#include "http/api_request.h"
#include "store/media_store.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

UploadedPicture UploadedPicture::of(const ApiRequest &request)
{
    const QList<ApiRequest::FormField> fields = request.formFields();
    const auto file = std::find_if(fields.cbegin(), fields.cend(), [](const ApiRequest::FormField &field) {
        return field.name == QLatin1String("file");
    });
    if (file == fields.cend() || file->body.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请选择要上传的图片"));
    // The body limit alone does not ensure this: it leaves 64 KB for the rest of the form, so a
    // file slightly over 20 MB can still get through it.
    if (file->body.size() > kMaxBytes) {
        const BodyLimit limit = bodyLimit();
        throw ApiError(413, limit.code, limit.message);
    }
    UploadedPicture picture;
    picture.extension = MediaStore::imageExtension(file->body);
    if (picture.extension.isEmpty())
        throw ApiError::unprocessable(42201, QStringLiteral("仅支持 JPG、PNG、GIF 或 WebP 图片"));
    // The signature alone is not a picture: it must also read as one.
    picture.bytes = file->body;
    // The buffer reads straight from picture.bytes, so the bytes have to be assigned before it is
    // opened.
    QBuffer buffer(&picture.bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    picture.size = reader.size();
    if (!reader.canRead() || !picture.size.isValid() || picture.size.isEmpty())
        throw ApiError::unprocessable(42202, QStringLiteral("图片已损坏，无法读取"));
    return picture;
}

BodyLimit UploadedPicture::bodyLimit()
{
    return BodyLimit::file(kMaxBytes + kMaxFormOverheadBytes, 41301, QStringLiteral("图片不能超过 20 MB"));
}

// When a name occurs twice, the first field wins.
QString UploadedPicture::field(const ApiRequest &request, const QString &name)
{
    for (const ApiRequest::FormField &candidate : request.formFields()) {
        if (candidate.name == name)
            return QString::fromUtf8(candidate.body).trimmed();
    }
    return QString();
}
