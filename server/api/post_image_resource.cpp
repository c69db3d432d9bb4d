/*
 * Takes one uploaded picture, checks it, stores its bytes and records an asset for the uploader.
 * The checks run from cheap to costly: presence, size, signature, then the image header. The file
 * is stored before the asset row, because the row holds its path, and the returned source_id is
 * what a create request later lists in "asset_ids".
 */
#include "api/post_image_resource.h"

#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/asset_store.h"
#include "store/media_store.h"

#include <QBuffer>
#include <QImageReader>

PostImageResource::PostImageResource(ServerContext &context)
    : m_context(context)
{
}

void PostImageResource::registerRoutes()
{
    m_context.router.add("POST", v2(QStringLiteral("/post-images")), [this](ApiRequest &request) { return upload(request); });
}

ApiReply PostImageResource::upload(ApiRequest &request)
{
    const QList<ApiRequest::FilePart> parts = request.multipartParts();
    // Points into parts, which must stay alive as long as it is used. The first part named "file"
    // counts and later ones are ignored.
    const ApiRequest::FilePart *file = nullptr;
    for (const ApiRequest::FilePart &part : parts) {
        if (part.name == QLatin1String("file")) {
            file = &part;
            break;
        }
    }
    if (!file || file->body.isEmpty())
        throw ApiError::badRequest(QStringLiteral("请选择要上传的图片"));
    if (file->body.size() > kMaxBytes)
        throw ApiError(413, 41301, QStringLiteral("图片不能超过 20 MB"));
    // The type comes from the bytes themselves, so the client's file name has no say in the stored
    // extension.
    const QString extension = MediaStore::imageExtension(file->body);
    if (extension.isEmpty())
        throw ApiError::unprocessable(42201, QStringLiteral("仅支持 JPG、PNG、GIF 或 WebP 图片"));
    // The signature alone is not a picture: it must also read as one.
    QByteArray bytes = file->body;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Reads the dimensions without decoding the pixels.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid() || size.isEmpty())
        throw ApiError::unprocessable(42202, QStringLiteral("图片已损坏，无法读取"));

    const QString path = m_context.media.storeUpload(bytes, extension);
    // The purpose text must stay the same as the one PostWriter::picturesOf asks for, or new
    // uploads could not be used in posts.
    const AssetStore::Asset asset = AssetStore(m_context.db)
                                        .add(QStringLiteral("src_"), request.userId(), QStringLiteral("post_source_image_v2"),
                                            path, size.width(), size.height());
    Json data = Json::object();
    data["source_id"] = json::utf8(asset.id);
    data["url"] = json::utf8(m_context.absoluteUrl(path));
    data["width"] = size.width();
    data["height"] = size.height();
    data["mime_type"] = MediaStore::contentTypeOf(path).toStdString();
    return ApiReply::ok(data);
}
