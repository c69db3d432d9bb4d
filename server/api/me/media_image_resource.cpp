/*
 * Takes one uploaded picture, stores its bytes as a media file, records who uploaded it and for
 * what purpose, and answers with its address, size and type. The work is a single chain in which
 * the stored path feeds the asset record, the absolute URL and the MIME type.
 */
#include "api/me/media_image_resource.h"

#include "api/common/uploaded_picture.h"
#include "core/json.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/media_asset_store.h"
#include "store/media_store.h"

namespace {

// Counted in QString units (UTF-16), so a purpose of 64 passes and one of 65 is refused.
constexpr qsizetype kMaxPurposeLength = 64;

} // namespace

// The handler keeps references to both arguments, so they must live as long as the router can call
// it.
void MediaImageResource::registerRoutes(ServerContext &context, MediaAssetStore &assets)
{
    context.router.add("POST", v1(QStringLiteral("/media/images")), [&context, &assets](ApiRequest &request) {
        const QString purpose = UploadedPicture::field(request, QStringLiteral("purpose"));
        // Checked before the picture is stored, so a refused purpose leaves no file behind.
        if (purpose.isEmpty() || purpose.size() > kMaxPurposeLength)
            throw ApiError::badRequest(QStringLiteral("图片用途无效"));
        const UploadedPicture picture = UploadedPicture::of(request);
        const QString path = context.media.storeUpload(picture.bytes, picture.extension);
        const MediaAssetStore::Asset asset = assets.record(request.userId(), purpose, path);
        Json data = Json::object();
        data["asset_id"] = json::utf8(asset.assetId);
        data["url"] = json::utf8(context.absoluteUrl(path));
        data["width"] = picture.size.width();
        data["height"] = picture.size.height();
        data["mime_type"] = MediaStore::contentTypeOf(path).toStdString();
        return ApiReply::ok(data);
    }, {RouteAccess::User, false, UploadedPicture::bodyLimit()});
}
