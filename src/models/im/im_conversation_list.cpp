#include "models/im/im_conversation_list.h"

#include "utils/text.h"

#include <QHash>

#include <algorithm>

// The predecessor's order tree is held weakly: a list keeps no older version alive, and once nobody holds that
// version nobody can ask for the change from it.
struct ImConversationList::Made final {
    std::weak_ptr<const OrderTree::Node> before;
    ImConversationListChange change;
};

ImConversationKeyOrder ImConversationKeyOrder::of(const ImConversationKey &key)
{
    return ImConversationKeyOrder { qHash(key), key };
}

bool operator<(const ImConversationKeyOrder &a, const ImConversationKeyOrder &b)
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    if (a.key.kind != b.key.kind)
        return a.key.kind < b.key.kind;
    return a.key.targetId < b.key.targetId;
}

namespace {

qint64 imConvListUnread(const ImConversation &conversation)
{
    return std::max<qint64>(conversation.unreadCount, 0);
}

} // namespace

ImConversationList::ImConversationList(const QList<ImConversation> &conversations)
{
    build(mergeImConversations({}, conversations));
}

ImConversationList::ImConversationList(std::initializer_list<ImConversation> conversations)
    : ImConversationList(QList<ImConversation>(conversations))
{
}

void ImConversationList::build(const QList<ImConversation> &sorted)
{
    const qsizetype count = sorted.size();
    m_byOrder = OrderTree::build(0, count, [&sorted](qsizetype i) {
        return std::pair { RankedImConversation { sorted.at(i), i }, ConversationOrder::of(sorted.at(i), i) };
    });
    QList<std::pair<ImConversationKeyOrder, ConversationOrder>> keys;
    keys.reserve(count);
    m_unread = 0;
    for (qsizetype i = 0; i < count; ++i) {
        keys.append({ ImConversationKeyOrder::of(sorted.at(i).key), ConversationOrder::of(sorted.at(i), i) });
        m_unread += imConvListUnread(sorted.at(i));
    }
    std::sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    m_byKey = KeyTree::build(0, count, [&keys](qsizetype i) { return std::pair { keys.at(i).second, keys.at(i).first }; });
    m_ranks = ConversationRanks(count);
}

qsizetype ImConversationList::size() const
{
    return OrderTree::size(m_byOrder);
}

const ImConversation &ImConversationList::at(qsizetype i) const
{
    return OrderTree::nodeAt(m_byOrder, i).item.conversation;
}

const ImConversation *ImConversationList::find(const ImConversationKey &key) const
{
    const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(key));
    if (!keyNode)
        return nullptr;
    const auto [place, node] = OrderTree::find(m_byOrder, keyNode->item);
    return node ? &node->item.conversation : nullptr;
}

qsizetype ImConversationList::indexOf(const ImConversationKey &key) const
{
    const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(key));
    return keyNode ? OrderTree::find(m_byOrder, keyNode->item).first : -1;
}

ImConversationList ImConversationList::edited(
    const QList<ImConversation> &upserted, const QList<ImConversationKey> &removed) const
{
    // Each key once, in the order first named, with its last entry, or none (null) when it left. The list never
    // holds an entry without a target id, so one is neither put in nor taken out.
    QList<const ImConversationKey *> keys;
    QList<const ImConversation *> entries;
    QHash<ImConversationKey, qsizetype> slotOfKey;
    const auto note = [&](const ImConversationKey &key, const ImConversation *entry) {
        if (Text::isBlank(key.targetId))
            return;
        qsizetype slot = -1;
        if (upserted.size() + removed.size() <= 8) {
            for (qsizetype i = 0; i < keys.size() && slot < 0; ++i)
                slot = *keys.at(i) == key ? i : -1;
        } else {
            slot = slotOfKey.value(key, -1);
            if (slot < 0)
                slotOfKey.insert(key, keys.size());
        }
        if (slot >= 0) {
            entries[slot] = entry;
            return;
        }
        keys.append(&key);
        entries.append(entry);
    };
    for (const ImConversation &conversation : upserted)
        note(conversation.key, &conversation);
    for (const ImConversationKey &key : removed)
        note(key, nullptr);

    QList<ConversationRanks::Move> moves;
    QList<const ImConversation *> wasEntries; // each move's entry before
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(*keys.at(i)));
        const ImConversation *entry = entries.at(i);
        if (!keyNode && !entry)
            continue;
        const ImConversation *was = nullptr;
        if (keyNode) {
            was = &OrderTree::find(m_byOrder, keyNode->item).second->item.conversation;
            if (entry && *was == *entry)
                continue;
        }
        moves.append(ConversationRanks::Move { keyNode ? std::optional(keyNode->item) : std::nullopt, entry, 0 });
        wasEntries.append(was);
    }
    if (moves.isEmpty())
        return *this;

    ImConversationList next = *this;
    auto made = std::make_shared<Made>();
    made->before = m_byOrder;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        if (moves.at(i).after)
            made->change.upserted.append(*moves.at(i).after);
        else
            made->change.removed.append(wasEntries.at(i)->key);
        next.m_unread += (moves.at(i).after ? imConvListUnread(*moves.at(i).after) : 0)
            - (wasEntries.at(i) ? imConvListUnread(*wasEntries.at(i)) : 0);
    }

    // A move copies about six paths of some 1.4 log2(n) nodes each (taking out and putting in split and join once
    // each, in the order and in the index); a new list makes every node.
    qsizetype log2 = 1;
    for (qsizetype n = size(); n > 1; n >>= 1)
        ++log2;
    if (moves.size() > kMostSteps && moves.size() * 8 * log2 >= size()) {
        next.build(removeImConversations(mergeImConversations(toList(), upserted), removed));
        next.m_made = std::move(made);
        return next;
    }
    next.m_ranks.place(moves);
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const ConversationRanks::Move &move = moves.at(i);
        const ImConversationKey &key = move.after ? move.after->key : wasEntries.at(i)->key;
        const ImConversationKeyOrder keyOrder = ImConversationKeyOrder::of(key);
        const std::optional<ConversationOrder> now
            = move.after ? std::optional(ConversationOrder::of(*move.after, move.rank)) : std::nullopt;
        if (move.before && now && *move.before == *now) {
            // Same pin, time and rank: the entry changes in its place.
            const qsizetype place = OrderTree::find(next.m_byOrder, *now).first;
            next.m_byOrder = OrderTree::replace(next.m_byOrder, place, RankedImConversation { *move.after, move.rank });
            continue;
        }
        if (move.before)
            next.m_byOrder = OrderTree::remove(next.m_byOrder, OrderTree::find(next.m_byOrder, *move.before).first);
        if (now) {
            next.m_byOrder = OrderTree::insert(next.m_byOrder, OrderTree::placeOf(next.m_byOrder, *now),
                RankedImConversation { *move.after, move.rank }, *now);
        }
        const qsizetype keyPlace = move.before ? KeyTree::find(next.m_byKey, keyOrder).first : -1;
        if (move.before && now)
            next.m_byKey = KeyTree::replace(next.m_byKey, keyPlace, *now);
        else if (move.before)
            next.m_byKey = KeyTree::remove(next.m_byKey, keyPlace);
        else
            next.m_byKey = KeyTree::insert(next.m_byKey, KeyTree::placeOf(next.m_byKey, keyOrder), *now, keyOrder);
    }
    next.m_made = std::move(made);
    return next;
}

ImConversationList ImConversationList::without(const std::function<bool(const ImConversation &)> &drop) const
{
    QList<ImConversationKey> dropped;
    for (const ImConversation &conversation : *this) {
        if (drop(conversation))
            dropped.append(conversation.key);
    }
    return dropped.isEmpty() ? *this : removed(dropped);
}

const ImConversationListChange *ImConversationList::changeFrom(const ImConversationList &previous) const
{
    if (!m_made)
        return nullptr;
    // Owners compared: a node that went and another made at its address do not compare equal, and a list made of an
    // empty one follows from any empty one.
    const std::weak_ptr<const OrderTree::Node> &before = m_made->before;
    const bool same = !before.owner_before(previous.m_byOrder) && !previous.m_byOrder.owner_before(before);
    return same ? &m_made->change : nullptr;
}

QList<ImConversation> ImConversationList::toList() const
{
    QList<ImConversation> list;
    list.reserve(size());
    for (const ImConversation &conversation : *this)
        list.append(conversation);
    return list;
}

ImConversationList::const_iterator ImConversationList::begin() const
{
    return const_iterator(m_byOrder.get());
}

ImConversationList::const_iterator ImConversationList::end() const
{
    return const_iterator();
}
