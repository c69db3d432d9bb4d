/*
 * Answers chat messages on behalf of one account. onDelivered picks out the texts meant for it and
 * reply starts a timer; when that fires, replyTo chooses the words and the answer goes out through
 * ChatService like any other send. One instance serves both C2C and a single group, and an empty
 * group id passed to reply is what marks a C2C answer.
 */
#include "chat/chat_responder.h"

#include "chat/chat_service.h"
#include "chat/chat_store.h"

#include <QTimer>

namespace {

struct ChatCannedReply {
    // Must be written in lower case, because replyTo lowers the incoming text but compares these
    // as they stand.
    QStringList keywords;
    const char *reply;
};

// The order of entries is their priority, as replyTo stops at the first hit: "晚安，明天去吃饭" gets the
// good-night answer, not the one about food. The question marks stand last so that "你好？" still
// counts as a greeting.
const QList<ChatCannedReply> &chatCannedReplies()
{
    static const QList<ChatCannedReply> replies{
        {{QStringLiteral("你好"), QStringLiteral("您好"), QStringLiteral("hi"), QStringLiteral("hello"), QStringLiteral("在吗"),
             QStringLiteral("哈喽")},
            "你好呀！我是漫漫，很高兴认识你～今天过得怎么样？"},
        {{QStringLiteral("谢谢"), QStringLiteral("感谢"), QStringLiteral("多谢")}, "不客气呀，能帮上忙我也很开心 😊"},
        {{QStringLiteral("晚安"), QStringLiteral("睡了"), QStringLiteral("睡觉")}, "晚安～早点休息，明天见！🌙"},
        {{QStringLiteral("早上好"), QStringLiteral("早安"), QStringLiteral("早呀")}, "早上好！记得吃早饭哦，元气满满的一天开始啦～"},
        {{QStringLiteral("再见"), QStringLiteral("拜拜"), QStringLiteral("bye")}, "拜拜～有空常来找我聊天！"},
        {{QStringLiteral("天气"), QStringLiteral("下雨"), QStringLiteral("晴")}, "我这边天气还不错～出门记得看看天气预报，带把伞总没错。"},
        {{QStringLiteral("吃"), QStringLiteral("饭"), QStringLiteral("饿"), QStringLiteral("约饭")},
            "说到吃的我就来精神了！最近想试试王大厨分享的家常菜，你有推荐的馆子吗？"},
        {{QStringLiteral("拍照"), QStringLiteral("摄影"), QStringLiteral("照片"), QStringLiteral("相机")},
            "我也喜欢拍照！山野阿青的风光照你看过吗？每一张都像壁纸。"},
        {{QStringLiteral("旅行"), QStringLiteral("旅游"), QStringLiteral("出去玩"), QStringLiteral("周末")},
            "周末出去走走吧！旅行者苏苏最近写了好几篇攻略，可以参考一下～"},
        {{QStringLiteral("书"), QStringLiteral("读"), QStringLiteral("看书")}, "最近在读一本散文集，南风读书推荐的，很治愈。你在读什么呢？"},
        {{QStringLiteral("音乐"), QStringLiteral("歌"), QStringLiteral("唱")}, "我超爱听歌！音乐人阿杰的新歌你听了吗？单曲循环中～"},
        {{QStringLiteral("猫"), QStringLiteral("狗"), QStringLiteral("宠物")}, "毛孩子最可爱了！团子的猫日记每天都能治愈我。"},
        {{QStringLiteral("累"), QStringLiteral("难过"), QStringLiteral("不开心"), QStringLiteral("烦")},
            "抱抱你～累了就歇一会儿，我一直在这儿听你说。"},
        {{QStringLiteral("你是谁"), QStringLiteral("名字"), QStringLiteral("介绍")}, "我是漫漫，MaroVane 的聊天小伙伴，随时陪你聊天～"},
        {{QStringLiteral("?"), QStringLiteral("？")}, "这个问题问得好！我想想……要不你再多说一点？"},
    };
    return replies;
}

// Reads the first element only. Another element type or a body without an element array gives an
// empty string, which onDelivered takes as nothing to answer.
QString chatTextOf(const ChatMessage &message)
{
    const auto elems = message.body.find("message_elem_array");
    if (message.elemType() != chatCode::kElemText || elems == message.body.end())
        return {};
    return json::string(elems->front(), "text_elem_content").value_or(QString());
}

} // namespace

ChatResponder::ChatResponder(ChatService &service, QString accountId, QString groupId, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_accountId(std::move(accountId))
    , m_groupId(std::move(groupId))
{
}

QString ChatResponder::replyTo(const QString &text)
{
    const QString lowered = text.toLower();
    for (const auto &canned : chatCannedReplies())
        for (const auto &keyword : canned.keywords)
            if (lowered.contains(keyword))
                return QString::fromUtf8(canned.reply);
    return QStringLiteral("收到啦～我是漫漫，你说的我都认真看了。还想聊点什么呢？");
}

void ChatResponder::onDelivered(const ChatMessage &message)
{
    // The answers sent by reply are messages of this account too; dropping them first keeps it
    // from answering itself.
    if (message.sender == m_accountId)
        return;
    const QString text = chatTextOf(message);
    if (text.isEmpty())
        return;
    if (!message.isGroup() && message.receiver == m_accountId) {
        reply(message.sender, {}, text);
        return;
    }
    if (message.groupId != m_groupId)
        return;
    // A missing mention list counts as empty, and returning at the first match gives one answer
    // even if the account is listed twice.
    for (const auto &entry : message.body.value("message_group_at_user_array", Json::array()))
        if (entry.is_string() && json::text(entry.get<std::string>()) == m_accountId) {
            reply(message.sender, message.groupId, text);
            return;
        }
}

void ChatResponder::reply(const QString &sender, const QString &groupId, const QString &text)
{
    // The strings are captured by value because the caller's may be gone when the timer fires.
    // With this as context, the callback is dropped if the responder is destroyed first. Even a
    // delay of 0 runs later from the event loop, not inside the delivery.
    QTimer::singleShot(m_delayMs, this, [this, sender, groupId, text] {
        ChatSendRequest request;
        QString answer = replyTo(text);
        if (groupId.isEmpty()) {
            // Read first, as a person would: the sender sees the receipt, then the answer.
            m_service.clearUnread(m_accountId, QStringLiteral("c2c_") + sender);
            request.receiver = sender;
        } else {
            const auto account = m_service.store().account(sender);
            // Both arguments are filled in one pass, so a nickname that contains %2 stays as
            // typed. A sender without an account is addressed by id.
            answer = QStringLiteral("@%1 %2").arg(account ? account->nickName : sender, answer);
            request.groupId = groupId;
            // The text only shows a name; the mention itself is the id in this list, the same one
            // onDelivered searches.
            request.message["message_group_at_user_array"] = Json::array({json::utf8(sender)});
        }
        request.message["message_elem_array"] = Json::array({Json{{"elem_type", chatCode::kElemText},
            {"text_elem_content", json::utf8(answer)}}});
        // An exception must not leave a timer callback, since Qt's event loop does not support
        // exceptions passing through it.
        try {
            m_service.store().transaction([&] { m_service.send(m_accountId, request); });
        } catch (const std::exception &) {
            // The conversation went away meanwhile (a group dismissed): there is nobody to answer.
        }
    });
}
