#include "api/media/post_media.h"

#include "utils/image_urls.h"
#include "utils/json_read.h"

namespace {

// A missing or null field counts as blank; any other value is taken in its text form.
std::optional<QString> postMediaField(const Json &json, std::string_view key)
{
    return JsonRead::optionalText(json, key);
}

} // namespace

PostMedia PostMedia::fromJson(const Json &json)
{
    PostMedia media;
    media.assetId = JsonRead::optionalText(json, "asset_id").value_or(QString());
    // "order" (or "sort_order") and "mime_type" arrive too; the server's list order is what counts.
    media.thumbnailUrl
        = firstNonBlankImageUrl(QList<std::optional<QString>> { postMediaField(json, "thumbnail_url"),
            postMediaField(json, "display_url") });
    media.previewUrl = firstNonBlankImageUrl(
        QList<std::optional<QString>> { postMediaField(json, "preview_url"), postMediaField(json, "url") });
    media.downloadUrl = firstNonBlankImageUrl(
        QList<std::optional<QString>> { postMediaField(json, "download_url"), postMediaField(json, "url") });
    return media;
}

QString PostMedia::displayUrl() const
{
    return firstNonBlankImageUrl(QList<std::optional<QString>> { thumbnailUrl, downloadUrl });
}

QString PostMedia::previewDisplayUrl() const
{
    return firstNonBlankImageUrl(QList<std::optional<QString>> { previewUrl, downloadUrl, thumbnailUrl });
}
