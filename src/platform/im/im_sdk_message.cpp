/*
 * Converts an ImSdkMessage to JSON and back. toJson writes the envelope and leaves the content to
 * imSdkElemJson; fromJson mirrors it with the tolerant imSdkRead helpers and imSdkReadElem. The
 * two directions are tied only by their key strings, so a key must change on both sides at once: a
 * missing or mistyped value raises no error and reads as empty, unset or a default. A message
 * carries a single element, written as a one-entry array and read back from the front.
 */
#include "platform/im/im_sdk_message.h"

#include "platform/im/im_sdk_codes.h"

namespace {

// The text is stored as UTF-8, and an empty one stays an empty string rather than null.
Json imSdkJsonText(const QString &text)
{
    return text.toStdString();
}

// An unset value is written as null, so its key is still present. The integer and boolean readers
// have no branch for null and turn it back into an unset value.
template<typename T> Json imSdkJsonOptional(const std::optional<T> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Accepts integers as well as strings, so an id sent as 42 reads as "42". A missing key, null,
// boolean, float or nested value gives an empty string.
QString imSdkReadText(const Json &json, const char *key)
{
    // The check must come first, because at() throws for an absent key or a value that is not an
    // object.
    if (!json.is_object() || !json.contains(key))
        return {};
    const auto &value = json.at(key);
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    return {};
}

// Takes an integer in any of three forms: 7, 7.9 and " 7 " all read as 7. Text must be a whole
// number once trimmed, so "7.9" and "abc" give nullopt, as do null and booleans.
std::optional<qint64> imSdkReadInteger(const Json &json, const char *key)
{
    if (!json.is_object() || !json.contains(key))
        return std::nullopt;
    const auto &value = json.at(key);
    if (value.is_number_integer())
        return value.get<qint64>();
    // The cast drops the fraction toward zero: 7.9 becomes 7 and -7.9 becomes -7.
    if (value.is_number_float())
        return static_cast<qint64>(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        // ok is what tells a real "0" from text that does not parse, since toLongLong answers 0
        // for both.
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// Has the same tolerance as imSdkReadInteger, so 3, 3.0 and "3" all read as 3; the callers choose
// the default for an unset result.
std::optional<int> imSdkReadInt(const Json &json, const char *key)
{
    const auto value = imSdkReadInteger(json, key);
    return value ? std::optional<int>(static_cast<int>(*value)) : std::nullopt;
}

// Accepts true and false as well as integers, where 0 is false and any other number true. Strings
// and floats give nullopt, so "true" counts as not stated.
std::optional<bool> imSdkReadBool(const Json &json, const char *key)
{
    if (!json.is_object() || !json.contains(key))
        return std::nullopt;
    const auto &value = json.at(key);
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer())
        return value.get<qint64>() != 0;
    return std::nullopt;
}

const Json &imSdkReadObject(const Json &json, const char *key)
{
    // The function answers a reference, so the "nothing there" value has to outlive the call; a
    // static null does. Otherwise the reference points into json and is valid only as long as json
    // is. Callers tell the cases apart with is_object().
    static const Json kNull;
    if (!json.is_object() || !json.contains(key) || !json.at(key).is_object())
        return kNull;
    return json.at(key);
}

Json imSdkMemberJson(const ImSdkGroupMemberInfo &member)
{
    return Json{{"member_user_id", imSdkJsonText(member.userId)},
        {"member_nick_name", imSdkJsonText(member.nickName)},
        {"member_name_card", imSdkJsonText(member.nameCard)},
        {"member_face_url", imSdkJsonText(member.faceUrl)}};
}

// The fields are filled by position, so the reads must keep the order in which the struct declares
// them. All four are texts, so a swap would still compile.
ImSdkGroupMemberInfo imSdkMemberFromJson(const Json &json)
{
    return {imSdkReadText(json, "member_user_id"), imSdkReadText(json, "member_nick_name"),
        imSdkReadText(json, "member_name_card"), imSdkReadText(json, "member_face_url")};
}

// Writes the content as one flat object in which key prefixes keep the element kinds apart. Only
// elements that are set add keys, and those keys are what imSdkReadElem later goes by; elem_type
// is copied from the message and not checked against them.
Json imSdkElemJson(const ImSdkMessage &m)
{
    Json elem = Json::object();
    elem["elem_type"] = m.elemType;
    if (m.textElem)
        elem["text_elem_content"] = imSdkJsonText(m.textElem->text);
    if (m.customElem) {
        elem["custom_elem_data"] = imSdkJsonText(m.customElem->data);
        elem["custom_elem_desc"] = imSdkJsonText(m.customElem->desc);
        elem["custom_elem_ext"] = imSdkJsonText(m.customElem->extension);
    }
    if (m.imageElem) {
        // Starting from an explicit array makes an image without variants write [] rather than
        // null.
        Json images = Json::array();
        for (const auto &image : m.imageElem->imageList)
            images.push_back(Json{{"image_type", image.type}, {"image_uuid", imSdkJsonText(image.uuid)},
                {"image_url", imSdkJsonText(image.url)}, {"image_width", imSdkJsonOptional(image.width)},
                {"image_height", imSdkJsonOptional(image.height)}, {"image_size", imSdkJsonOptional(image.size)}});
        elem["image_elem_path"] = imSdkJsonText(m.imageElem->path);
        elem["image_elem_list"] = images;
    }
    if (m.soundElem) {
        elem["sound_elem_path"] = imSdkJsonText(m.soundElem->path);
        elem["sound_elem_uuid"] = imSdkJsonText(m.soundElem->uuid);
        elem["sound_elem_url"] = imSdkJsonText(m.soundElem->url);
        elem["sound_elem_local_url"] = imSdkJsonText(m.soundElem->localUrl);
        elem["sound_elem_size"] = imSdkJsonOptional(m.soundElem->dataSize);
        elem["sound_elem_duration"] = imSdkJsonOptional(m.soundElem->duration);
    }
    if (m.fileElem) {
        elem["file_elem_path"] = imSdkJsonText(m.fileElem->path);
        elem["file_elem_uuid"] = imSdkJsonText(m.fileElem->uuid);
        elem["file_elem_name"] = imSdkJsonText(m.fileElem->fileName);
        elem["file_elem_url"] = imSdkJsonText(m.fileElem->url);
        elem["file_elem_local_url"] = imSdkJsonText(m.fileElem->localUrl);
        elem["file_elem_size"] = imSdkJsonOptional(m.fileElem->fileSize);
    }
    if (m.groupTipsElem) {
        const auto &tips = *m.groupTipsElem;
        Json members = Json::array();
        for (const auto &member : tips.memberList)
            members.push_back(imSdkMemberJson(member));
        Json changes = Json::array();
        for (const auto &change : tips.groupChangeInfoList)
            changes.push_back(Json{{"change_type", change.type}, {"change_value", imSdkJsonText(change.value)}});
        elem["tips_type"] = tips.type;
        elem["tips_group_id"] = imSdkJsonText(tips.groupId);
        // A tip without an acting member writes null here, which the reader takes as unset instead
        // of building a member with empty fields.
        elem["tips_op_member"] = tips.opMember ? imSdkMemberJson(*tips.opMember) : Json(nullptr);
        elem["tips_member_list"] = members;
        elem["tips_change_list"] = changes;
    }
    if (m.groupReportElem) {
        // The key is written even when the type is unset, and its presence alone makes the reader
        // rebuild the report element.
        elem["report_type"] = imSdkJsonOptional(m.groupReportElem->reportType);
        elem["report_group_id"] = imSdkJsonText(m.groupReportElem->groupId);
    }
    return elem;
}

// Rebuilds each element from the presence of its marker keys, not from elem_type. A marker whose
// value is null still creates the element, with empty text. If elem is not an object, contains()
// answers false throughout, leaving type 0 and no content.
void imSdkReadElem(const Json &elem, ImSdkMessage &m)
{
    m.elemType = imSdkReadInt(elem, "elem_type").value_or(0);
    if (elem.contains("text_elem_content"))
        m.textElem = ImSdkTextElem{imSdkReadText(elem, "text_elem_content")};
    if (elem.contains("custom_elem_data"))
        m.customElem = ImSdkCustomElem{imSdkReadText(elem, "custom_elem_data"), imSdkReadText(elem, "custom_elem_desc"),
            imSdkReadText(elem, "custom_elem_ext")};
    // Either key is enough, so an image known only by its path, or only by its variants, is still
    // restored.
    if (elem.contains("image_elem_list") || elem.contains("image_elem_path")) {
        ImSdkImageElem image{imSdkReadText(elem, "image_elem_path"), {}};
        // The array check keeps a malformed list from being walked: the image is then kept with no
        // variants.
        if (elem.contains("image_elem_list") && elem.at("image_elem_list").is_array())
            for (const auto &entry : elem.at("image_elem_list"))
                image.imageList.append({imSdkReadInt(entry, "image_type").value_or(0), imSdkReadText(entry, "image_uuid"),
                    imSdkReadText(entry, "image_url"), imSdkReadInteger(entry, "image_width"),
                    imSdkReadInteger(entry, "image_height"), imSdkReadInteger(entry, "image_size")});
        m.imageElem = image;
    }
    // The path or the uuid marks a sound; a lone URL, size or duration does not create one. toJson
    // writes both markers whenever the element is set. The file element below follows the same
    // rule.
    if (elem.contains("sound_elem_uuid") || elem.contains("sound_elem_path"))
        m.soundElem = ImSdkSoundElem{imSdkReadText(elem, "sound_elem_path"), imSdkReadText(elem, "sound_elem_uuid"),
            imSdkReadText(elem, "sound_elem_url"), imSdkReadText(elem, "sound_elem_local_url"),
            imSdkReadInteger(elem, "sound_elem_size"), imSdkReadInteger(elem, "sound_elem_duration")};
    if (elem.contains("file_elem_uuid") || elem.contains("file_elem_path"))
        m.fileElem = ImSdkFileElem{imSdkReadText(elem, "file_elem_path"), imSdkReadText(elem, "file_elem_uuid"),
            imSdkReadText(elem, "file_elem_name"), imSdkReadText(elem, "file_elem_url"),
            imSdkReadText(elem, "file_elem_local_url"), imSdkReadInteger(elem, "file_elem_size")};
    if (elem.contains("tips_type")) {
        ImSdkGroupTipsElem tips;
        tips.type = imSdkReadInt(elem, "tips_type").value_or(0);
        tips.groupId = imSdkReadText(elem, "tips_group_id");
        // imSdkReadObject answers null for a missing or non-object member, so at() runs only when
        // there is an object to read.
        if (imSdkReadObject(elem, "tips_op_member").is_object())
            tips.opMember = imSdkMemberFromJson(elem.at("tips_op_member"));
        if (elem.contains("tips_member_list") && elem.at("tips_member_list").is_array())
            for (const auto &member : elem.at("tips_member_list"))
                tips.memberList.append(imSdkMemberFromJson(member));
        if (elem.contains("tips_change_list") && elem.at("tips_change_list").is_array())
            for (const auto &change : elem.at("tips_change_list"))
                tips.groupChangeInfoList.append(
                    {imSdkReadInt(change, "change_type").value_or(0), imSdkReadText(change, "change_value")});
        m.groupTipsElem = tips;
    }
    // The report type stays optional, so an absent one remains unset, whereas a tip's type falls
    // back to 0.
    if (elem.contains("report_type") || elem.contains("report_group_id"))
        m.groupReportElem = ImSdkGroupReportElem{imSdkReadInt(elem, "report_type"), imSdkReadText(elem, "report_group_id")};
}

} // namespace

Json ImSdkMessage::toJson() const
{
    Json atList = Json::array();
    // The loop variable hides the member userId inside the loop only; the conversation id below
    // means the member again.
    for (const auto &userId : groupAtUserList)
        atList.push_back(imSdkJsonText(userId));
    // The conversation type and id must come from the same isGroup() answer, since fromJson uses
    // the type to decide where the id goes. A group "g1" writes type 2 with "g1"; a one-to-one
    // chat writes type 1 with the peer's userId. An empty msgId is written as null and reads back
    // as empty.
    return Json{
        {"message_conv_type", isGroup() ? static_cast<int>(ImSdkConversationType::Group) : static_cast<int>(ImSdkConversationType::C2c)},
        {"message_conv_id", imSdkJsonText(isGroup() ? groupId : userId)},
        {"message_msg_id", msgId.isEmpty() ? Json(nullptr) : imSdkJsonText(msgId)},
        {"message_sender", imSdkJsonText(sender)},
        {"message_sender_tiny_id", imSdkJsonOptional(senderTinyId)},
        {"message_receiver_tiny_id", imSdkJsonOptional(receiverTinyId)},
        {"message_client_time", imSdkJsonOptional(clientTime)},
        {"message_server_time", imSdkJsonOptional(timestamp)},
        {"message_is_from_self", isSelf},
        {"message_platform", imSdkJsonOptional(platform)},
        {"message_status", imSdkJsonOptional(status)},
        {"message_seq", imSdkJsonOptional(seq)},
        {"message_rand", imSdkJsonOptional(random)},
        {"message_local_id", imSdkJsonText(localMsgId)},
        {"message_sender_nick_name", imSdkJsonText(nickName)},
        {"message_sender_name_card", imSdkJsonText(nameCard)},
        {"message_sender_face_url", imSdkJsonText(faceUrl)},
        {"message_cloud_custom_str", imSdkJsonText(cloudCustomData)},
        {"message_is_peer_read", imSdkJsonOptional(isPeerRead)},
        {"message_need_read_receipt", needReadReceipt},
        {"message_group_at_user_array", atList},
        {"message_risk_type_identified", imSdkJsonOptional(riskTypeIdentified)},
        {"message_elem_array", Json::array({imSdkElemJson(*this)})},
    };
}

ImSdkMessage ImSdkMessage::fromJson(const Json &json)
{
    ImSdkMessage m;
    // Anything but an object answers a default message rather than an error, so a caller that must
    // tell the difference has to check the input itself.
    if (!json.is_object())
        return m;
    const QString conversationId = imSdkReadText(json, "message_conv_id");
    // A missing or unreadable type is an empty optional, which equals no number, so the id then
    // goes to userId as for a one-to-one chat. Type 2, or "2" as text, puts it in groupId.
    if (imSdkReadInt(json, "message_conv_type") == static_cast<int>(ImSdkConversationType::Group))
        m.groupId = conversationId;
    else
        m.userId = conversationId;
    m.msgId = imSdkReadText(json, "message_msg_id");
    m.sender = imSdkReadText(json, "message_sender");
    m.senderTinyId = imSdkReadInteger(json, "message_sender_tiny_id");
    m.receiverTinyId = imSdkReadInteger(json, "message_receiver_tiny_id");
    m.clientTime = imSdkReadInteger(json, "message_client_time");
    m.timestamp = imSdkReadInteger(json, "message_server_time");
    // An unstated flag counts as false here and for needReadReceipt, while isPeerRead stays
    // optional so that "unknown" differs from "not read".
    m.isSelf = imSdkReadBool(json, "message_is_from_self").value_or(false);
    m.platform = imSdkReadInt(json, "message_platform");
    m.status = imSdkReadInt(json, "message_status");
    m.seq = imSdkReadInteger(json, "message_seq");
    m.random = imSdkReadInteger(json, "message_rand");
    m.localMsgId = imSdkReadText(json, "message_local_id");
    m.nickName = imSdkReadText(json, "message_sender_nick_name");
    m.nameCard = imSdkReadText(json, "message_sender_name_card");
    m.faceUrl = imSdkReadText(json, "message_sender_face_url");
    m.cloudCustomData = imSdkReadText(json, "message_cloud_custom_str");
    m.isPeerRead = imSdkReadBool(json, "message_is_peer_read");
    m.needReadReceipt = imSdkReadBool(json, "message_need_read_receipt").value_or(false);
    // Entries that are not strings are skipped. Unlike imSdkReadText, this does not turn a number
    // into an id, nor does it add an empty one.
    if (json.contains("message_group_at_user_array") && json.at("message_group_at_user_array").is_array())
        for (const auto &entry : json.at("message_group_at_user_array"))
            if (entry.is_string())
                m.groupAtUserList.append(QString::fromStdString(entry.get<std::string>()));
    m.riskTypeIdentified = imSdkReadInt(json, "message_risk_type_identified");
    // The emptiness check guards front(), which is undefined on an empty array. Only the first
    // element is read; further ones are ignored, and with none the message keeps its default
    // content.
    if (json.contains("message_elem_array") && json.at("message_elem_array").is_array()
        && !json.at("message_elem_array").empty())
        imSdkReadElem(json.at("message_elem_array").front(), m);
    return m;
}
