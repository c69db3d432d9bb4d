/*
 * Fills the chat tables from the world's JSON. ChatHub::seed reads the clock once and passes that
 * instant down, so ages in different threads are measured from the same moment. Groups go through
 * seedGroup, which stores the group and its members' conversations before handing the same JSON
 * object to seedThread; C2C pairs go to seedThread directly. There the messages are imported
 * first, and read state and unread counts are set last, since they apply to messages already
 * stored. A group without a positive id or a malformed pair is skipped without an error.
 */
#include "chat/chat_hub.h"

#include "chat/chat_ids.h"
#include "chat/chat_service.h"
#include "chat/chat_store.h"
#include "core/server_context.h"
#include "store/media_store.h"
#include "world/sample_pictures.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

// The sample chat world (world/data/chat.json): groups with their members and a short history each, and C2C
// histories, written as if sent the given number of minutes before the platform was seeded.

namespace {

QString chatSeedText(const Json &object, const char *key)
{
    return json::string(object, key).value_or(QString());
}

// A painted picture registered as an upload of its sender, so the message is an image like any other.
std::optional<ChatUpload> chatSeedPicture(ServerContext &context, ChatStore &store, const QString &owner, const Json &message)
{
    const QString scene = chatSeedText(message, "picture");
    // The message key names both the painted picture and the upload, so picture messages need
    // distinct keys: two with the key "a" would share the upload id "chat-a".
    const QString key = QStringLiteral("chat-%1").arg(chatSeedText(message, "key"));
    const QString path = samplePictures::scene(context.media, key, picturePainter::sceneNamed(scene), 960, 640,
        chatSeedText(message, "caption"));
    // The media store is read by name, so the seven characters of "/media/" are cut off the served
    // path; the cut relies on the path starting with them.
    const auto file = context.media.read(path.mid(QStringLiteral("/media/").size()));
    if (!file)
        return std::nullopt;
    QBuffer buffer;
    buffer.setData(file->bytes);
    const QSize size = QImageReader(&buffer).size();
    ChatUpload upload{key, owner, QStringLiteral("image"), path, {}, file->bytes.size(), size.width(), size.height(), {}, 0, 0};
    store.saveUpload(upload);
    return upload;
}

} // namespace

void ChatHub::seed(const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = m_nowMs();
    for (const Json &group : world.value("groups", Json::array()))
        seedGroup(group, now);
    for (const Json &thread : world.value("c2c", Json::array())) {
        const Json between = thread.value("between", Json::array());
        // Just this entry is dropped when it is not exactly two integers; the threads after it are
        // still seeded.
        if (!between.is_array() || between.size() != 2 || !between[0].is_number_integer() || !between[1].is_number_integer())
            continue;
        const QString a = chatIds::imUserId(between[0].get<qint64>());
        const QString b = chatIds::imUserId(between[1].get<qint64>());
        seedThread(a + QLatin1Char('\n') + b, {}, thread, now);
    }
}

void ChatHub::seedGroup(const Json &group, qint64 nowMs)
{
    const qint64 id = json::integer(group, "id").value_or(0);
    if (id <= 0)
        return;
    const QString name = chatSeedText(group, "name");
    ChatGroup record{chatIds::imGroupId(id), chatSeedText(group, "type"), name, chatSeedText(group, "introduction"),
        chatSeedText(group, "notification"),
        m_context.absoluteUrl(samplePictures::avatar(m_context.media, QStringLiteral("group-%1").arg(id), name)), {}};
    // The owner comes from its own field and is added without a look at "members", so the world
    // must not list the owner there too, or the group would hold that user twice.
    record.members.append({chatIds::imUserId(json::integer(group, "owner").value_or(0)), chatCode::kRoleOwner, {}});
    const Json admins = group.value("admins", Json::array());
    for (const Json &member : group.value("members", Json::array()))
        if (member.is_number_integer()) {
            // "admins" only raises the role of ids that "members" also lists; an id found in
            // "admins" alone does not join the group.
            const bool admin = std::find(admins.begin(), admins.end(), member) != admins.end();
            record.members.append(
                {chatIds::imUserId(member.get<qint64>()), admin ? chatCode::kRoleAdmin : chatCode::kRoleMember, {}});
        }
    m_store->saveGroup(record);
    // Each member gets a conversation row with nothing unread, even when the group has no
    // messages; seedThread sets the counts afterwards.
    for (const auto &member : std::as_const(record.members)) {
        const QString conversationId = QStringLiteral("group_") + record.groupId;
        m_store->saveConversation(member.userId, {conversationId, 0, false, false, 0, Json::array()});
    }
    seedThread({}, record.groupId, group, nowMs);
}

// `pair` is "<a>\n<b>" for a C2C thread; `groupId` names a group's.
void ChatHub::seedThread(const QString &pair, const QString &groupId, const Json &thread, qint64 nowMs)
{
    const QStringList peers = pair.split(QLatin1Char('\n'));
    for (const Json &message : thread.value("messages", Json::array())) {
        const QString sender = chatIds::imUserId(json::integer(message, "from").value_or(0));
        // In a C2C thread the receiver is the other side of the pair: for "u10001\nu10002" a
        // message from u10001 goes to u10002. A group message has no receiver.
        const QString receiver = groupId.isEmpty() ? (sender == peers.value(0) ? peers.value(1) : peers.value(0)) : QString();
        // A value of 90 gives a time 5,400,000 ms before nowMs; without "minutes_ago" the message
        // is dated at nowMs itself.
        const qint64 sentAt = nowMs - json::integer(message, "minutes_ago").value_or(0) * 60 * 1000;
        Json elem{{"elem_type", chatCode::kElemText}, {"text_elem_content", json::utf8(chatSeedText(message, "text"))}};
        if (message.contains("picture")) {
            const auto upload = chatSeedPicture(m_context, *m_store, sender, message);
            // A picture that cannot be read back drops its whole message, including any "text" it
            // carries.
            if (!upload)
                continue;
            elem = m_service->mediaElem(*upload);
        }
        m_service->import(sender, receiver, groupId, elem, sentAt, false);
    }
    // Unread badges: {"10001": 2} leaves that many of the newest messages unread for that user; in a C2C thread
    // everything else was read, and its sender saw the receipt.
    const Json unread = thread.value("unread", Json::object());
    // The keys of "unread" are bare user ids, hence mid(1) to strip the "u". With the pair
    // "u10001\nu10002" and no count for 10001, the call names u10002, whose messages u10001 has
    // read.
    if (groupId.isEmpty() && peers.size() == 2)
        for (int i = 0; i < 2; ++i)
            if (json::integer(unread, json::utf8(peers.at(i).mid(1)).c_str()).value_or(0) == 0)
                m_store->markPeerRead(ChatService::c2cThread(peers.at(0), peers.at(1)), peers.at(1 - i));
    for (auto it = unread.begin(); it != unread.end(); ++it) {
        const QString owner = QStringLiteral("u") + QString::fromStdString(it.key());
        // A C2C conversation is named after the peer, not its owner: for owner u10001 in the pair
        // above it is "c2c_u10002".
        const QString conversationId = groupId.isEmpty()
            ? QStringLiteral("c2c_") + (owner == peers.value(0) ? peers.value(1) : peers.value(0))
            : QStringLiteral("group_") + groupId;
        if (it->is_number_integer())
            m_service->setUnread(owner, conversationId, static_cast<int>(it->get<qint64>()));
    }
}
