/*
 * Turns a named socket operation and its JSON data into one call on the chat service or the
 * uploads. ChatOperations::run finds the operation in a static table, whose entry reads its fields
 * through the chatArg helpers and returns the called method's ChatResult unchanged. All fields are
 * decoded before that call, so a request that fails to decode has changed nothing. Such a failure
 * leaves run as a thrown ChatRefusal, which the caller has to catch and answer, while an unknown
 * operation comes back as an ordinary failure result.
 */
#include "chat/chat_operations.h"

#include "chat/chat_service.h"
#include "chat/chat_uploads.h"

#include <QHash>
#include <QStringList>

#include <functional>

namespace {

// The most entries a list in a request may hold; a longer one is refused before anything is looked up.
constexpr qsizetype kMaxChatListEntries = 1000;

// Null is refused here as well, so callers that treat a list as optional test for absent and null
// first. Exactly 1000 entries pass, 1001 do not. The result refers into the request's data and is
// valid only as long as that data.
const Json &chatArgList(const Json &list, const char *key)
{
    if (!list.is_array())
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must be a list").arg(QLatin1String(key)));
    if (qsizetype(list.size()) > kMaxChatListEntries)
        throw ChatRefusal(chatCode::kInvalidParameters,
            QStringLiteral("%1 holds more than %2 entries").arg(QLatin1String(key)).arg(kMaxChatListEntries));
    return list;
}

// Absent and null count as the same: a null QString, or a refusal when the field is required. Data
// that is not an object behaves as if it had no fields, because find then yields end().
QString chatArgText(const Json &data, const char *key, bool required = false)
{
    const auto found = data.find(key);
    if (found == data.end() || found->is_null()) {
        if (required)
            throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 is required").arg(QLatin1String(key)));
        return {};
    }
    if (!found->is_string())
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must be a text").arg(QLatin1String(key)));
    const QString text = json::text(found->get<std::string>());
    // A required text of blanks only is refused like a missing one, but an accepted text is
    // returned untrimmed, with its outer spaces.
    if (required && text.trimmed().isEmpty())
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 is required").arg(QLatin1String(key)));
    return text;
}

// An absent list becomes an empty one, so the service is still called, with no entries. One entry
// that is not a text refuses the whole request; order and duplicates are kept.
QStringList chatArgTexts(const Json &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || found->is_null())
        return {};
    QStringList texts;
    for (const auto &entry : chatArgList(*found, key)) {
        if (!entry.is_string())
            throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must hold texts").arg(QLatin1String(key)));
        texts.append(json::text(entry.get<std::string>()));
    }
    return texts;
}

// Returns nullopt for an absent or null field so that each caller picks its own default. A value
// that is present but not an exact 64-bit integer is refused and never replaced by that default.
std::optional<qint64> chatArgInteger(const Json &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || found->is_null())
        return std::nullopt;
    const std::optional<qint64> value = json::exactInteger(*found);
    if (!value)
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must be a 64-bit integer").arg(QLatin1String(key)));
    return value;
}

// Only JSON booleans are taken: 1 or "true" is refused, while an absent or null flag means false.
bool chatArgFlag(const Json &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || found->is_null())
        return false;
    if (!found->is_boolean())
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must be true or false").arg(QLatin1String(key)));
    return found->get<bool>();
}

// Unlike the other readers this one has no optional form: absent and null are refused too. The
// reference points into data, so the caller must copy what it keeps beyond the request.
const Json &chatArgObject(const Json &data, const char *key)
{
    const auto found = data.find(key);
    if (found == data.end() || !found->is_object())
        throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("%1 must be an object").arg(QLatin1String(key)));
    return *found;
}

ChatHistoryQuery chatHistoryQueryOf(const Json &data)
{
    ChatHistoryQuery query;
    // The count is clamped while still 64 bits wide, so the cast to int cannot wrap: 4294967297
    // becomes 1000, not 1. An absent count gives 20, and anything below -1 gives -1.
    query.count = static_cast<int>(std::clamp<qint64>(chatArgInteger(data, "count").value_or(20), -1, 1000));
    query.userId = chatArgText(data, "user_id");
    query.groupId = chatArgText(data, "group_id");
    query.lastMsgId = chatArgText(data, "last_msg_id");
    query.lastMsgSeq = chatArgInteger(data, "last_msg_seq");
    // An absent get_type counts as 1 and so selects local; any other integer selects the opposite.
    query.local = chatArgInteger(data, "get_type").value_or(1) == 1;
    // Tested here because chatArgList would refuse a null, which should leave the sequence list
    // empty just as an absent field does.
    if (const auto seqs = data.find("message_seq_list"); seqs != data.end() && !seqs->is_null()) {
        for (const auto &seq : chatArgList(*seqs, "message_seq_list")) {
            const std::optional<qint64> value = json::exactInteger(seq);
            if (!value)
                throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("message_seq_list must hold integers"));
            query.messageSeqList.append(*value);
        }
    }
    for (const auto &id : chatArgTexts(data, "hidden_msg_ids"))
        query.hiddenMsgIds.insert(id);
    return query;
}

// Only the type and the name must be given. The group id may be left out and then reaches the
// service empty; whether the type is a known one is not checked here.
ChatGroupRequest chatGroupRequestOf(const Json &data)
{
    ChatGroupRequest request;
    request.groupId = chatArgText(data, "group_id");
    request.groupType = chatArgText(data, "group_type", true);
    request.name = chatArgText(data, "group_name", true);
    request.introduction = chatArgText(data, "introduction");
    request.faceUrl = chatArgText(data, "face_url");
    if (const auto members = data.find("member_list"); members != data.end() && !members->is_null()) {
        for (const auto &member : chatArgList(*members, "member_list")) {
            if (!member.is_object())
                throw ChatRefusal(chatCode::kInvalidParameters, QStringLiteral("member_list must hold objects"));
            // A role other than kRoleAdmin is lowered to member, not refused: 2 stays
            // administrator, while 3 (owner) and 99 both become 1. A role that is not an integer
            // still refuses the request.
            const auto role = chatArgInteger(member, "role").value_or(chatCode::kRoleMember);
            // A creator may name administrators, never another owner.
            request.members.append({chatArgText(member, "user_id", true),
                role == chatCode::kRoleAdmin ? chatCode::kRoleAdmin : chatCode::kRoleMember, {}});
        }
    }
    return request;
}

} // namespace

// Only references are kept, so both objects must outlive this one. ChatHub ensures that by
// declaring m_service and m_uploads before m_operations, as members are destroyed in reverse
// order.
ChatOperations::ChatOperations(ChatService &service, ChatUploads &uploads)
    : m_service(service)
    , m_uploads(uploads)
{
}

// The acting user is always the userId argument, never a field of data, so the caller must pass
// the user its socket is logged in as.
ChatResult ChatOperations::run(const QString &userId, const QString &op, const Json &data)
{
    using Operation = std::function<ChatResult(ChatService &, ChatUploads &, const QString &, const Json &)>;
    // The table is built once, on the first call, and shared by all instances. Its lambdas
    // therefore capture nothing and get the service and the uploads as arguments on each call.
    static const QHash<QString, Operation> kOperations{
        {QStringLiteral("setSelfInfo"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // Either field may be left out; it then reaches the service as a null QString.
             return s.setSelfInfo(u, chatArgText(d, "nick_name"), chatArgText(d, "face_url"));
         }},
        {QStringLiteral("getUsersInfo"), [](ChatService &s, ChatUploads &, const QString &, const Json &d) {
             return s.usersInfo(chatArgTexts(d, "user_ids"));
         }},
        {QStringLiteral("beginUpload"), [](ChatService &, ChatUploads &uploads, const QString &u, const Json &d) {
             return uploads.begin(u, chatArgText(d, "kind", true), chatArgText(d, "file_name"));
         }},
        {QStringLiteral("sendMessage"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             ChatSendRequest request;
             request.message = chatArgObject(d, "message");
             request.receiver = chatArgText(d, "receiver");
             request.groupId = chatArgText(d, "group_id");
             request.needReadReceipt = chatArgFlag(d, "need_read_receipt");
             request.onlineUserOnly = chatArgFlag(d, "online_user_only");
             // Assigned only when the field is present and not null; otherwise the request keeps
             // its default value.
             if (d.contains("cloud_custom_data") && !d.at("cloud_custom_data").is_null())
                 request.cloudCustomData = chatArgText(d, "cloud_custom_data");
             request.uploadUuid = chatArgText(d, "upload_uuid");
             return s.send(u, request);
         }},
        {QStringLiteral("revokeMessage"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.revoke(u, chatArgText(d, "msg_id", true));
         }},
        {QStringLiteral("getMessage"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.messageFor(u, chatArgText(d, "msg_id", true));
         }},
        {QStringLiteral("getHistoryMessageList"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.history(u, chatHistoryQueryOf(d));
         }},
        {QStringLiteral("sendMessageReadReceipts"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.sendReadReceipts(u, chatArgTexts(d, "msg_ids"));
         }},
        {QStringLiteral("getMessageReadReceipts"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.readReceipts(u, chatArgTexts(d, "msg_ids"));
         }},
        {QStringLiteral("getGroupMessageReadMemberList"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // A filter of 0 or none passes true, any other integer false. The next_seq here is an
             // integer, whereas getConversationList takes its own as a text.
             return s.readMembers(u, chatArgText(d, "msg_id", true), chatArgInteger(d, "filter").value_or(0) == 0,
                 chatArgInteger(d, "next_seq").value_or(0));
         }},
        {QStringLiteral("getConversationList"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // The first request may omit the cursor, which then becomes "0". A cursor sent as a
             // JSON number is refused, so clients must return it as a text.
             const QString next = chatArgText(d, "next_seq");
             return s.conversationPage(u, next.isEmpty() ? QStringLiteral("0") : next);
         }},
        {QStringLiteral("deleteConversationList"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.deleteConversations(u, chatArgTexts(d, "conversation_ids"));
         }},
        {QStringLiteral("pinConversation"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // Without is_pinned the flag is false, so pinning needs an explicit true.
             return s.pinConversation(u, chatArgText(d, "conversation_id", true), chatArgFlag(d, "is_pinned"));
         }},
        {QStringLiteral("cleanConversationUnreadMessageCount"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.clearUnread(u, chatArgText(d, "conversation_id", true));
         }},
        {QStringLiteral("getTotalUnreadMessageCount"), [](ChatService &s, ChatUploads &, const QString &u, const Json &) {
             return s.totalUnread(u);
         }},
        {QStringLiteral("setC2cReceiveMessageOpt"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // A value past the int range is unknown, not wrapped onto a known option.
             const qint64 opt = chatArgInteger(d, "opt").value_or(-1);
             // For example 4294967298 would narrow to 2, a known option; the comparison notices
             // the change and passes -1, the same value an absent opt gives.
             return s.setReceiveOpt(u, chatArgTexts(d, "user_ids"), opt == static_cast<int>(opt) ? static_cast<int>(opt) : -1);
         }},
        {QStringLiteral("createGroup"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.createGroup(u, chatGroupRequestOf(d));
         }},
        {QStringLiteral("subscribeUserStatus"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             // Subscribing and unsubscribing share one service method; the last argument tells
             // them apart.
             return s.subscribeStatus(u, chatArgTexts(d, "user_ids"), true);
         }},
        {QStringLiteral("unsubscribeUserStatus"), [](ChatService &s, ChatUploads &, const QString &u, const Json &d) {
             return s.subscribeStatus(u, chatArgTexts(d, "user_ids"), false);
         }},
        {QStringLiteral("getUserStatus"), [](ChatService &s, ChatUploads &, const QString &, const Json &d) {
             return s.userStatus(chatArgTexts(d, "user_ids"));
         }},
    };
    // The name must match exactly, including case. "login" and "logout" have no entry and would be
    // answered as unknown, so the caller has to handle them before run.
    const auto operation = kOperations.constFind(op);
    if (operation == kOperations.constEnd())
        return ChatResult::failure(chatCode::kInvalidParameters, QStringLiteral("unknown op"));
    return (*operation)(m_service, m_uploads, userId, data);
}
