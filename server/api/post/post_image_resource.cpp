/*
 * Takes in one source picture for a post that is still to be written. The upload is parsed first,
 * its bytes go to the media store, and the resulting path is recorded as an asset under the
 * caller's user id. The answer carries the asset id along with what a client needs to show the
 * picture.
 */
#include "api/post/post_image_resource.h"

#include "api/common/uploaded_picture.h"
#include "core/server_context.h"
#include "http/api_router.h"
#include "store/asset_store.h"
#include "store/media_store.h"

PostImageResource::PostImageResource(ServerContext &context)
    : m_context(context)
{
}

void PostImageResource::registerRoutes()
{
    // The route takes its body limit from UploadedPicture, so the limit and the parser stay in one
    // place.
    m_context.router.add("POST", v2(QStringLiteral("/post-images")), [this](ApiRequest &request) { return upload(request); },
        {RouteAccess::User, false, UploadedPicture::bodyLimit()});
}

ApiReply PostImageResource::upload(ApiRequest &request)
{
    const UploadedPicture picture = UploadedPicture::of(request);
    const QSize size = picture.size;
    const QString path = m_context.media.storeUpload(picture.bytes, picture.extension);
    // The file is stored first, because the asset row needs its path.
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
