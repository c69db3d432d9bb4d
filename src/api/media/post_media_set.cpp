/*
 * Decodes a post's media state from two reply shapes into one struct. Both decoders read the image
 * list through the same helper and then refuse empty or repeated asset ids. fromJson takes
 * availability, total and completeness from the reply and cross-checks them, while
 * fromPostDetailJson takes the post id from its caller and derives completeness by comparing
 * counts.
 */
#include "api/media/post_media_set.h"

#include "api/client/api_decoders.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"
#include "utils/text.h"

#include <QSet>

#include <limits>

namespace {

// A missing value reads as an empty list; anything else must be an array of objects.
QList<PostMedia> postMediaImages(const Json &json, std::string_view key)
{
    const Json *images = JsonRead::find(json, key);
    if (!images || images->is_null())
        return {};
    return ApiDecoders::list<PostMedia>(*images, [](const Json &item) { return PostMedia::fromJson(item); });
}

void postMediaRequireDistinctIds(const QList<PostMedia> &images)
{
    QSet<QString> seen;
    for (const PostMedia &image : images) {
        // One empty or repeated id rejects the whole list, so holders can use the id as a key.
        if (image.assetId.isEmpty() || seen.contains(image.assetId))
            throw JsonFormatError("图片身份无效");
        seen.insert(image.assetId);
    }
}

// The decimal integer of a field's text form ("3", 3), or none; counts beyond int are refused too.
std::optional<qint64> postMediaInteger(const Json &json, std::string_view key)
{
    const std::optional<QString> text = JsonRead::optionalText(json, key);
    if (!text)
        return std::nullopt;
    bool ok = false;
    // Text that is not a whole number, such as "3.5", gives none instead of an error; the caller
    // decides whether that is fatal.
    const qint64 value = Text::trim(*text).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<int> postMediaCount(const Json &json, std::string_view key)
{
    const std::optional<qint64> value = postMediaInteger(json, key);
    // The range check must come before the narrowing cast: 3000000000 fits qint64 but not int, so
    // it counts as no value.
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*value);
}

} // namespace

PostMediaSet PostMediaSet::fromJson(const Json &json)
{
    const std::optional<QString> state = JsonRead::stringOrNone(json, "state");
    const bool available = state == QStringLiteral("available");
    if (!available && state != QStringLiteral("unavailable"))
        throw JsonFormatError("未知图片状态");
    PostMediaSet set;
    set.images = postMediaImages(json, "images");
    postMediaRequireDistinctIds(set.images);
    set.imageTotal = postMediaCount(json, "image_total");
    const Json *complete = JsonRead::find(json, "complete");
    // A missing, null or non-boolean flag reads as false and does not fail the decode.
    set.complete = complete && complete->is_boolean() && complete->get<bool>();
    if (available) {
        const int count = int(set.images.size());
        // With 2 images, a total of 5 passes only while complete is false, and a total of 1 is
        // refused. An unavailable set skips these checks and may lack a total.
        if (!set.imageTotal || *set.imageTotal < count || (set.complete && *set.imageTotal != count))
            throw JsonFormatError("图片数量无效");
    }
    const std::optional<qint64> postId = postMediaInteger(json, "post_id");
    if (!postId)
        throw JsonFormatError("post_id is not an integer");
    set.postId = *postId;
    set.available = available;
    return set;
}

PostMediaSet PostMediaSet::fromPostDetailJson(qint64 postId, const Json &json)
{
    PostMediaSet set;
    set.images = postMediaImages(json, "assets");
    postMediaRequireDistinctIds(set.images);
    set.postId = postId;
    set.available = true;
    // Without a usable count the list's own size stands in, so 3 assets and no "asset_count" give
    // a total of 3 and complete; 3 assets with a count of 5 are incomplete.
    set.imageTotal = postMediaCount(json, "asset_count").value_or(int(set.images.size()));
    set.complete = set.images.size() == *set.imageTotal;
    return set;
}
