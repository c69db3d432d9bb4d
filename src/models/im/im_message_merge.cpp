/*
 * Folds lists of chat messages into one list without duplicates, sorted by time. A message with an
 * id is first looked up by conversation and raw id; an earlier copy is taken out of the store,
 * reconciled with the new one and put back, perhaps under a new identity. Recall is applied after
 * that, and the sort comes last, over the order of first arrival, which decides ties. Recalling a
 * single message runs the same path with an empty incoming list.
 */
#include "models/im/im_message_merge.h"

#include "utils/text.h"

#include <QHash>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

int rank(const ImMessage &message)
{
    return ImEnums::removalRank(message.visibility);
}

// An insertion-ordered map identity -> message from which entries can be taken out.
class OrderedMessages final {
public:
    struct Taken {
        ImMessage message;
        std::size_t slot;
    };

    // The entry taken out; its place stays free for the copy that replaces it.
    std::optional<Taken> take(const QString &identity)
    {
        const auto found = m_index.constFind(identity);
        if (found == m_index.constEnd())
            return std::nullopt;
        // The slot number is copied before the erase, which invalidates the iterator.
        const std::size_t slot = *found;
        Taken taken { std::move(*m_slots[slot]), slot };
        // A moved-from optional still holds a value, so without the reset values() would list an
        // emptied message and store() would not see the place as free.
        m_slots[slot].reset();
        m_index.erase(found);
        return taken;
    }

    // Keeps a stored copy of higher rank; otherwise replaces it in its place, or takes the free place given (that
    // of the copy it replaces), or appends.
    void store(const QString &identity, ImMessage message, std::optional<std::size_t> freePlace = std::nullopt)
    {
        const auto found = m_index.constFind(identity);
        if (found == m_index.constEnd()) {
            // m_slots never shrinks, so a place handed out by take() remains a valid index.
            if (freePlace && !m_slots[*freePlace]) {
                m_index.insert(identity, *freePlace);
                m_slots[*freePlace] = std::move(message);
                return;
            }
            m_index.insert(identity, m_slots.size());
            m_slots.emplace_back(std::move(message));
            return;
        }
        std::optional<ImMessage> &slot = m_slots[*found];
        if (rank(*slot) > rank(message))
            return;
        slot = std::move(message);
    }

    QList<ImMessage> values() const
    {
        QList<ImMessage> out;
        out.reserve(m_index.size());
        for (const auto &slot : m_slots) {
            if (slot)
                out.append(*slot);
        }
        return out;
    }

private:
    std::vector<std::optional<ImMessage>> m_slots;
    QHash<QString, std::size_t> m_index;
};

// The earlier copy of a service message met again: which copy stays and what it takes from the other.
ImMessage reconcile(const ImMessage &earlier, const ImMessage &later)
{
    const std::optional<ImGroupCaptureNotice> carried
        = later.captureNotice ? later.captureNotice : earlier.captureNotice;
    ImMessage kept = rank(later) < rank(earlier) ? earlier : later;
    // The read state and flags of the ordinary copy are cleared when a notice is carried over to
    // it; a one-to-one message may still get its earlier read flag back below.
    if (carried && !kept.captureNotice) {
        kept.captureNotice = carried;
        kept.peerRead.reset();
        kept.needsReadReceipt = false;
        kept.isWarningNotice = false;
    }
    // A read flag is sticky: true never goes back, and false only fills an unknown value.
    if (kept.conversationKey.kind == ImConversationKind::C2c && earlier.peerRead && earlier.peerRead != kept.peerRead
        && (*earlier.peerRead || !kept.peerRead))
        kept.peerRead = earlier.peerRead;
    return kept;
}

} // namespace

bool imMessageOrderedBefore(const ImMessage &a, const ImMessage &b)
{
    if (a.sentAt != b.sentAt)
        return a.sentAt < b.sentAt;
    if (a.sequence.has_value() != b.sequence.has_value())
        return a.sequence.has_value();
    // False when both lack a sequence or share one, so the stable sort keeps their given order.
    return a.sequence && *a.sequence < *b.sequence;
}

void sortImMessages(QList<ImMessage> &messages)
{
    std::stable_sort(messages.begin(), messages.end(), imMessageOrderedBefore);
}

QString imMessageIdentity(const ImMessage &message)
{
    // The event id takes precedence over the message id, so two service messages with different
    // ids that report one event in a conversation collapse into one.
    if (message.captureNotice)
        return message.conversationKey.value() + QLatin1String(":capture:") + message.captureNotice->eventId;
    const QString id = Text::trim(message.id);
    if (!id.isEmpty())
        return id;
    const QString fileName = message.file ? message.file->name : QString();
    return QStringList { message.senderId, QString::number(message.sentAt.micros()), ImEnums::name(message.kind),
        message.text, fileName }
        .join(QLatin1Char('|'));
}

QList<ImMessage> mergeImMessages(
    const QList<ImMessage> &existing, const QList<ImMessage> &incoming, const QSet<QString> &recalledMessageIds)
{
    OrderedMessages stored;
    QHash<QString, QString> identityOfProviderKey;

    const auto add = [&](const ImMessage &message) {
        ImMessage current = message;
        std::optional<std::size_t> earlierPlace;
        if (!message.id.isEmpty()) {
            const QString providerKey = message.conversationKey.value() + QLatin1Char(':') + message.id;
            const auto seen = identityOfProviderKey.constFind(providerKey);
            if (seen != identityOfProviderKey.constEnd()) {
                if (auto earlier = stored.take(*seen)) {
                    current = reconcile(earlier->message, current);
                    earlierPlace = earlier->slot;
                }
            }
            // Recorded after reconciling, since a carried notice changes the key. If id m1 arrives
            // plain and then with event e1, it moves from "m1" to a ":capture:e1" key, and a third
            // copy of m1 must be found there.
            identityOfProviderKey.insert(providerKey, imMessageIdentity(current));
        }
        // The identity is taken before asRecalled replaces the text, which is part of the key of a
        // message without an id.
        const QString identity = imMessageIdentity(current);
        if (recalledMessageIds.contains(identity) || recalledMessageIds.contains(current.id))
            current = current.asRecalled();
        stored.store(identity, std::move(current), earlierPlace);
    };
    for (const ImMessage &message : existing)
        add(message);
    for (const ImMessage &message : incoming)
        add(message);

    QList<ImMessage> merged = stored.values();
    sortImMessages(merged);
    return merged;
}

QList<ImMessage> recallImMessage(const QList<ImMessage> &messages, const QString &messageId)
{
    const QString id = Text::trim(messageId);
    if (id.isEmpty())
        return messages;
    // The whole list is deduplicated and sorted as well, even if no message has that id.
    return mergeImMessages(messages, {}, QSet<QString> { id });
}
