/*
 * Turns a payload into the JSON text that travels with a notification, and reads that text back
 * when it returns with a click. Reading is strict: a missing or unfitting member gives no payload
 * at all instead of a partial one. The sound choice is not written, so a parsed payload has
 * playSound false.
 */
#include "services/desktop/desktop_notification_payload.h"

#include "api/notification/desktop_social_events.h"
#include "utils/json.h"
#include "utils/json_read.h"

#include <QHash>

#include <chrono>

namespace {

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// The member's text form; absent or null count as empty.
QString memberText(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::findPresent(object, key);
    return value ? JsonRead::textForm(*value) : QString();
}

// A JSON integer as it is, any other value its text form read as a decimal integer.
std::optional<qint64> memberGeneration(const Json &object)
{
    const Json *value = JsonRead::findPresent(object, "generation");
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return value->get<qint64>();
    // The text " 42 " gives 42, while "4x" or a number beyond 64 bits gives none.
    bool ok = false;
    const qint64 parsed = JsonRead::textForm(*value).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

QString desktopProcessToken()
{
    // The clock is read at the first call only. Later calls must return the same value, since
    // tryParse compares it with what encode wrote earlier in the run.
    static const QString token = QString::number(std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::system_clock::now().time_since_epoch())
                                                     .count());
    return token;
}

int desktopNotificationId(const QString &text)
{
    // Clearing the top bit keeps the result non-negative as an int: 0x80000001 becomes 1.
    // Different texts can share an id, and the later notification then replaces the earlier one.
    return static_cast<int>(qHash(text, 0) & 0x7fffffffu);
}

QString DesktopNotificationPayload::kind() const
{
    // A sequence outranks a conversation; encode follows the same order and leaves out targetId
    // when a sequence is set.
    if (sequence)
        return kSocialKind;
    if (!conversation)
        return kFriendRequestsKind;
    return conversation->kind == ImConversationKind::Group ? QStringLiteral("group") : QStringLiteral("c2c");
}

QString DesktopNotificationPayload::encode() const
{
    Json object = Json::object();
    object["kind"] = utf8(kind());
    if (sequence) {
        object["sequence"] = utf8(*sequence);
        object["process"] = utf8(desktopProcessToken());
    }
    if (category)
        object["category"] = utf8(*category);
    if (!sequence && conversation)
        object["targetId"] = utf8(conversation->targetId);
    object["userId"] = utf8(userId);
    object["generation"] = generation;
    return QString::fromStdString(object.dump());
}

std::optional<DesktopNotificationPayload> DesktopNotificationPayload::tryParse(const std::optional<QString> &text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    try {
        const Json object = Json::parse(text->toStdString());
        if (!object.is_object())
            return std::nullopt;
        DesktopNotificationPayload payload;
        payload.userId = memberText(object, "userId").trimmed();
        const std::optional<qint64> generation = memberGeneration(object);
        // Without a user and a non-negative generation the payload could not be tied to a session,
        // so this is checked before the kind.
        if (payload.userId.isEmpty() || !generation || *generation < 0)
            return std::nullopt;
        payload.generation = *generation;
        const QString kind = memberText(object, "kind");
        if (kind == kSocialKind) {
            // A social notification left over from an earlier run carries another token and is
            // dropped. The other kinds have no such tie and depend on user and generation alone.
            if (memberText(object, "process") != desktopProcessToken())
                return std::nullopt;
            const QString sequence = memberText(object, "sequence");
            const QString category = memberText(object, "category");
            if (!isDesktopSequence(sequence)
                || (category != QStringLiteral("friend") && category != QStringLiteral("group")))
                return std::nullopt;
            payload.sequence = sequence;
            payload.category = category;
            return payload;
        }
        // Neither sequence nor conversation is set, which is exactly what makes kind() answer
        // friend requests again.
        if (kind == kFriendRequestsKind)
            return payload;
        const QString target = memberText(object, "targetId").trimmed();
        if (target.isEmpty())
            return std::nullopt;
        if (kind == QStringLiteral("c2c"))
            payload.conversation = ImConversationKey::c2c(target);
        else if (kind == QStringLiteral("group"))
            payload.conversation = ImConversationKey::group(target);
        else
            return std::nullopt;
        return payload;
    } catch (...) {
        return std::nullopt;
    }
}
