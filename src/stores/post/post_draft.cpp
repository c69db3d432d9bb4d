/*
 * Turns a draft with its images and topics into JSON and back. Reading is built in layers:
 * draftField insists that a key exists, the typed readers add a check of the value's type, and the
 * fromJson functions combine them, so a bad field throws before a half-read draft can be returned.
 * The key names stand separately in toJson and fromJson and must be changed together. Since
 * reading demands each key, a newly required key would make drafts saved earlier fail to decode.
 */
#include "stores/post/post_draft.h"

#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <algorithm>
#include <cstdint>

namespace {

// Only a missing key throws; a key that holds null passes, which is what lets draftTextOrNull tell
// the two apart. The result refers into the given object, so that object must outlive it.
const Json &draftField(const Json &object, const char *key)
{
    const Json *value = JsonRead::find(object, key);
    if (!value)
        throw JsonFormatError(std::string("draft field missing: ") + key);
    return *value;
}

QString draftText(const Json &object, const char *key)
{
    const Json &value = draftField(object, key);
    if (!value.is_string())
        throw JsonFormatError(std::string("draft field is not text: ") + key);
    return JsonRead::fromStd(value.get<std::string>());
}

std::optional<QString> draftTextOrNull(const Json &object, const char *key)
{
    if (draftField(object, key).is_null())
        return std::nullopt;
    return draftText(object, key);
}

qint64 draftInteger(const Json &value, const char *key)
{
    if (!value.is_number_integer())
        throw JsonFormatError(std::string("draft field is not an integer: ") + key);
    // A number above INT64_MAX is held as unsigned, and get<qint64> would wrap it silently:
    // 9223372036854775808 would come out as -9223372036854775808. Negative numbers are not
    // unsigned and skip this test.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        throw JsonFormatError(std::string("draft integer out of range: ") + key);
    return value.get<qint64>();
}

const Json &draftArray(const Json &object, const char *key)
{
    const Json &value = draftField(object, key);
    if (!value.is_array())
        throw JsonFormatError(std::string("draft field is not a list: ") + key);
    return value;
}

} // namespace

Json PostDraftImage::toJson() const
{
    Json json = Json::object();
    json["bytes"] = bytes.toBase64().toStdString();
    json["file_name"] = JsonRead::toStd(fileName);
    json["mime_type"] = JsonRead::toStd(mimeType);
    json["asset_id"] = JsonRead::textOrNull(assetId);
    return json;
}

PostDraftImage PostDraftImage::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonFormatError("draft image is not an object");
    PostDraftImage image;
    // Base64 is plain ASCII, so nothing valid is lost here; a character outside Latin-1 turns into
    // "?", which the decoder below refuses.
    const QByteArray encoded = draftText(json, "bytes").toLatin1();
    // Without the abort flag Qt skips invalid characters and would return damaged image bytes as a
    // success.
    auto decoded
        = QByteArray::fromBase64Encoding(encoded, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw JsonFormatError("draft image bytes are not base64");
    image.bytes = std::move(decoded.decoded);
    // An empty text is valid base64 for zero bytes, so the decoder accepts it and the emptiness
    // needs its own test.
    if (image.bytes.isEmpty())
        throw JsonFormatError("草稿图片为空");
    image.fileName = draftText(json, "file_name");
    image.mimeType = draftText(json, "mime_type");
    image.assetId = draftTextOrNull(json, "asset_id");
    return image;
}

Json PostDraftTopic::toJson() const
{
    return Json { { "id", id }, { "name", JsonRead::toStd(name) } };
}

Json PostDraft::toJson() const
{
    Json imageList = Json::array();
    for (const PostDraftImage &image : images)
        imageList.push_back(image.toJson());
    Json topicList = Json::array();
    for (const PostDraftTopic &topic : topics)
        topicList.push_back(topic.toJson());
    Json json = Json::object();
    json["content"] = JsonRead::toStd(content);
    json["images"] = std::move(imageList);
    json["topics"] = std::move(topicList);
    // An absent id is written as null rather than left out, because fromJson requires the key.
    json["community_id"] = communityId ? Json(*communityId) : Json(nullptr);
    json["community_name"] = JsonRead::textOrNull(communityName);
    json["location_text"] = JsonRead::textOrNull(locationText);
    json["show_location"] = showLocation;
    return json;
}

PostDraft PostDraft::fromJson(const Json &json)
{
    if (!json.is_object())
        throw JsonFormatError("draft is not an object");
    PostDraft draft;
    draft.content = draftText(json, "content");
    const Json &imageList = draftArray(json, "images");
    // Tested before the loop, so an oversized list is refused without decoding its images; nine
    // pass, ten fail.
    if (imageList.size() > static_cast<std::size_t>(kMaxImages))
        throw JsonFormatError("草稿超出发布限制");
    for (const Json &image : imageList)
        draft.images.append(PostDraftImage::fromJson(image));
    for (const Json &topic : draftArray(json, "topics")) {
        if (!topic.is_object())
            throw JsonFormatError("draft topic is not an object");
        draft.topics.append(PostDraftTopic { draftInteger(draftField(topic, "id"), "id"), draftText(topic, "name") });
    }
    const Json &community = draftField(json, "community_id");
    if (!community.is_null())
        draft.communityId = draftInteger(community, "community_id");
    draft.communityName = draftTextOrNull(json, "community_name");
    draft.locationText = draftTextOrNull(json, "location_text");
    const Json &show = draftField(json, "show_location");
    if (!show.is_boolean())
        throw JsonFormatError("draft field is not a flag: show_location");
    draft.showLocation = show.get<bool>();
    return draft;
}

QString postDraftFileName(const QString &pickedPath)
{
    // The later separator wins: in "C:\pics/a.png" they stand at 2 and 7, so the name starts at 8
    // and is "a.png". Without a separator both searches give -1 and the whole text is kept; a path
    // that ends in one gives an empty name.
    const qsizetype cut = std::max(pickedPath.lastIndexOf(u'/'), pickedPath.lastIndexOf(u'\\'));
    return pickedPath.mid(cut + 1);
}
