/*
 * Translates between the chat socket's JSON text and the SDK's records, in both directions.
 * Outgoing, the builders such as sendData and historyData make the data part, and request wraps it
 * in a frame with its op and seq. Incoming, decode sorts a text into answer, push or invalid, and
 * its data then goes to the reader that fits the op, such as conversationPage or groupReceipts.
 * Every function is static and keeps nothing between calls, so matching an answer to its request
 * by seq is left to the caller.
 */
#include "platform/im/remote_im_codec.h"

#include "platform/im/im_sdk_codes.h"

#include "utils/json_read.h"

namespace {

// The JSON library expects its strings in UTF-8, which is what toStdString yields from Qt's
// UTF-16.
std::string remoteImUtf8(const QString &text)
{
    return text.toStdString();
}

} // namespace

QString RemoteImCodec::request(const QString &op, qint64 seq, const Json &data)
{
    const Json frame{{"op", remoteImUtf8(op)}, {"seq", seq}, {"data", data}};
    // An indent of -1 writes the frame on one line. The replace handler puts a replacement
    // character where a string holds invalid UTF-8; the default handler would throw there.
    return QString::fromStdString(frame.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The kind stays Invalid until a check below proves otherwise. For example, {"op":"x","data":{}}
// is a push, {"op":"x","seq":7,"code":0} is an answer to request 7, and {"op":"x","seq":0} stays
// invalid, though its op is filled in. Read kind before the other fields.
RemoteImFrame RemoteImCodec::decode(const QString &text)
{
    RemoteImFrame frame;
    const std::string utf8 = text.toStdString();
    // The last argument turns exceptions off: malformed text comes back as a discarded value,
    // which the next check catches.
    const Json json = Json::parse(utf8, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return frame;
    frame.op = JsonRead::lenientString(json, "op");
    const Json *data = JsonRead::find(json, "data");
    const Json *seq = JsonRead::find(json, "seq");
    if (!seq) {
        // With neither seq nor op there is no request to settle and no event to announce.
        if (frame.op.isEmpty())
            return frame;
        frame.kind = RemoteImFrame::Kind::Push;
        frame.answer.data = data ? *data : Json();
        return frame;
    }
    // An error frame for a request the service could not read names no seq: nothing to settle.
    if (!seq->is_number_integer() || seq->get<qint64>() <= 0)
        return frame;
    // From here seq is a positive whole number; a seq written as 7.0 is a float to the parser and
    // has been turned away above.
    frame.kind = RemoteImFrame::Kind::Answer;
    frame.seq = seq->get<qint64>();
    // An answer without a readable code gets 6002, not the 0 a fresh RemoteImAnswer starts with,
    // so it can't be mistaken for one that carried code 0.
    frame.answer.code = static_cast<int>(JsonRead::lenientInt(json, "code", 6002));
    frame.answer.desc = JsonRead::lenientString(json, "desc");
    frame.answer.data = data ? *data : Json();
    return frame;
}

Json RemoteImCodec::texts(const QStringList &values)
{
    // Starting from an explicit array makes an empty list go out as [], where a default Json would
    // go out as null.
    Json list = Json::array();
    for (const auto &value : values)
        list.push_back(remoteImUtf8(value));
    return list;
}

Json RemoteImCodec::sendData(const ImSdkSendParams &params, const QString &uploadUuid)
{
    // An unset cloudCustomData goes out as null and a set but empty one as "", so the two stay
    // distinct on the wire.
    Json data{{"message", params.message.toJson()}, {"receiver", remoteImUtf8(params.receiver)},
        {"group_id", remoteImUtf8(params.groupId)}, {"need_read_receipt", params.needReadReceipt},
        {"online_user_only", params.onlineUserOnly},
        {"cloud_custom_data", params.cloudCustomData ? Json(remoteImUtf8(*params.cloudCustomData)) : Json(nullptr)}};
    // The key is left out altogether when there is no upload, unlike the optional field above,
    // which is sent as null.
    if (!uploadUuid.isEmpty())
        data["upload_uuid"] = remoteImUtf8(uploadUuid);
    return data;
}

// The starting point comes from lastMsg when it is set, and its msgId then wins over lastMsgId.
// With only lastMsgId set, last_msg_seq is null, as it is for a lastMsg without a seq. An unset
// getType asks for LocalOlder.
Json RemoteImCodec::historyData(const ImSdkHistoryQuery &query, const QSet<QString> &hidden)
{
    Json seqs = Json::array();
    for (const qint64 seq : query.messageSeqList)
        seqs.push_back(seq);
    // A QSet has no fixed order, so the order of hidden_msg_ids may differ between two equal
    // queries.
    const QStringList hiddenIds(hidden.cbegin(), hidden.cend());
    Json data{{"count", query.count}, {"user_id", remoteImUtf8(query.userId)}, {"group_id", remoteImUtf8(query.groupId)},
        {"last_msg_id", remoteImUtf8(query.lastMsg ? query.lastMsg->msgId : query.lastMsgId)},
        {"last_msg_seq", query.lastMsg && query.lastMsg->seq ? Json(*query.lastMsg->seq) : Json(nullptr)},
        {"get_type", query.getType.value_or(static_cast<int>(ImSdkHistoryType::LocalOlder))}, {"message_seq_list", seqs},
        {"hidden_msg_ids", texts(hiddenIds)}};
    return data;
}

Json RemoteImCodec::createGroupData(const ImSdkCreateGroupParams &params)
{
    Json members = Json::array();
    // A braced list of pairs that each begin with a string becomes a JSON object, so every member
    // is pushed as one object with user_id and role.
    for (const auto &member : params.memberList)
        members.push_back(Json{{"user_id", remoteImUtf8(member.userId)}, {"role", member.role}});
    return Json{{"group_id", remoteImUtf8(params.groupId)}, {"group_type", remoteImUtf8(params.groupType)},
        {"group_name", remoteImUtf8(params.groupName)}, {"introduction", remoteImUtf8(params.introduction)},
        {"face_url", params.faceUrl ? Json(remoteImUtf8(*params.faceUrl)) : Json(nullptr)}, {"member_list", members}};
}

ImSdkConversation RemoteImCodec::conversation(const Json &json)
{
    ImSdkConversation conversation;
    conversation.conversationId = JsonRead::lenientString(json, "conversation_id");
    conversation.type = static_cast<int>(JsonRead::lenientInt(json, "conversation_type"));
    conversation.userId = JsonRead::lenientString(json, "user_id");
    conversation.groupId = JsonRead::lenientString(json, "group_id");
    conversation.showName = JsonRead::lenientString(json, "show_name");
    conversation.faceUrl = JsonRead::lenientString(json, "face_url");
    conversation.unreadCount = static_cast<int>(JsonRead::lenientInt(json, "unread_count"));
    conversation.isPinned = JsonRead::lenientBool(json, "is_pinned");
    conversation.orderKey = JsonRead::lenientInt(json, "order_key");
    // Only an object is parsed as a message; with a null or missing last_message the conversation
    // keeps its default lastMessage.
    if (const Json *last = JsonRead::find(json, "last_message"); last && last->is_object())
        conversation.lastMessage = ImSdkMessage::fromJson(*last);
    for (const auto &info : JsonRead::lenientObjectList(json, "group_at_info_list"))
        conversation.groupAtInfoList.append(
            {JsonRead::lenientInt(info, "seq"), static_cast<int>(JsonRead::lenientInt(info, "at_type"))});
    return conversation;
}

QList<ImSdkConversation> RemoteImCodec::conversations(const Json &json, const char *key)
{
    QList<ImSdkConversation> list;
    for (const auto &entry : JsonRead::lenientObjectList(json, key))
        list.append(conversation(entry));
    return list;
}

// Without is_finished the page counts as the last one, so a caller that pages until finished stops
// instead of asking again from "0".
ImSdkConversationPage RemoteImCodec::conversationPage(const Json &json)
{
    return {conversations(json, "conversation_list"), JsonRead::lenientString(json, "next_seq", QStringLiteral("0")),
        JsonRead::lenientBool(json, "is_finished", true)};
}

QList<ImSdkConversationOperationResult> RemoteImCodec::operationResults(const Json &json)
{
    QList<ImSdkConversationOperationResult> results;
    if (!json.is_array())
        return results;
    for (const auto &entry : json) {
        // The code stays optional: an entry without a readable result_code yields nullopt, which
        // the caller can tell from a reported 0.
        const auto code = JsonRead::toInt(entry, "result_code");
        results.append({JsonRead::lenientString(entry, "conversation_id"),
            code ? std::optional<int>(static_cast<int>(*code)) : std::nullopt, JsonRead::lenientString(entry, "result_info")});
    }
    return results;
}

// Entries that are not objects are skipped, so the list can be shorter than the array: two
// messages with a number between them give two records.
QList<ImSdkMessage> RemoteImCodec::messages(const Json &json)
{
    QList<ImSdkMessage> list;
    if (json.is_array())
        for (const auto &entry : json)
            if (entry.is_object())
                list.append(ImSdkMessage::fromJson(entry));
    return list;
}

ImSdkUserFullInfo RemoteImCodec::user(const Json &json)
{
    // The values are matched to the record by position, so their order must follow the field order
    // of ImSdkUserFullInfo. The same holds for the other braced records in this codec.
    return {JsonRead::lenientString(json, "user_id"), JsonRead::lenientString(json, "nick_name"),
        JsonRead::lenientString(json, "face_url")};
}

// Adds one record per array entry, so positions in the result match those in the JSON; anything
// but an array gives an empty list.
QList<ImSdkUserFullInfo> RemoteImCodec::users(const Json &json)
{
    QList<ImSdkUserFullInfo> list;
    if (json.is_array())
        for (const auto &entry : json)
            list.append(user(entry));
    return list;
}

ImSdkGroupMemberInfo RemoteImCodec::member(const Json &json)
{
    return {JsonRead::lenientString(json, "member_user_id"), JsonRead::lenientString(json, "member_nick_name"),
        JsonRead::lenientString(json, "member_name_card"), JsonRead::lenientString(json, "member_face_url")};
}

QList<ImSdkGroupMemberInfo> RemoteImCodec::members(const Json &json, const char *key)
{
    QList<ImSdkGroupMemberInfo> list;
    for (const auto &entry : JsonRead::lenientObjectList(json, key))
        list.append(member(entry));
    return list;
}

QList<ImSdkC2cReadReceipt> RemoteImCodec::c2cReceipts(const Json &json)
{
    QList<ImSdkC2cReadReceipt> list;
    for (const auto &entry : JsonRead::lenientObjectList(json, "receipts"))
        list.append({JsonRead::lenientString(entry, "user_id"), JsonRead::lenientInt(entry, "timestamp")});
    return list;
}

QList<ImSdkGroupReadReceipt> RemoteImCodec::groupReceipts(const Json &json)
{
    // An answer holds the list itself; a push holds it under "receipts".
    const Json list = json.is_array() ? json : (json.is_object() ? json.value("receipts", Json::array()) : Json::array());
    QList<ImSdkGroupReadReceipt> receipts;
    // The value under "receipts" is taken whatever its type, so {"receipts":5} gets this far and
    // ends as an empty list.
    if (list.is_array())
        for (const auto &entry : list)
            receipts.append({JsonRead::lenientString(entry, "group_id"), JsonRead::lenientString(entry, "msg_id"),
                JsonRead::lenientInt(entry, "read_count"), JsonRead::lenientInt(entry, "unread_count")});
    return receipts;
}

ImSdkGroupReadMemberPage RemoteImCodec::readMemberPage(const Json &json)
{
    // Here next_seq is read as a number, while conversationPage reads its own as text. A missing
    // is_finished ends the paging here too.
    return {members(json, "members"), JsonRead::lenientInt(json, "next_seq"), JsonRead::lenientBool(json, "is_finished", true)};
}

QList<ImSdkUserStatus> RemoteImCodec::statuses(const Json &json)
{
    // Takes a bare array or an object with "statuses". The object check must come before value(),
    // which throws on any other JSON type.
    const Json list = json.is_array() ? json : (json.is_object() ? json.value("statuses", Json::array()) : Json::array());
    QList<ImSdkUserStatus> statuses;
    if (list.is_array())
        for (const auto &entry : list)
            statuses.append({JsonRead::lenientString(entry, "user_id"), static_cast<int>(JsonRead::lenientInt(entry, "status_type")),
                JsonRead::lenientString(entry, "custom_status")});
    return statuses;
}

QList<ImSdkGroupChangeInfo> RemoteImCodec::groupChanges(const Json &json)
{
    QList<ImSdkGroupChangeInfo> changes;
    for (const auto &entry : JsonRead::lenientObjectList(json, "changes"))
        changes.append({static_cast<int>(JsonRead::lenientInt(entry, "change_type")), JsonRead::lenientString(entry, "change_value")});
    return changes;
}
