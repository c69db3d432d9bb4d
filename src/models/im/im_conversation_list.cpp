#include "models/im/im_conversation_list.h"

#include "utils/text.h"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>

// The predecessor is named by its version, not held: a list keeps no older version alive, and once nobody holds that
// version nobody can ask for the change from it.
struct ImConversationList::Made final {
    quint64 before = 0; // the version of the list the change was made of
    ImConversationListChange change;
    std::shared_ptr<const Made> previous; // how the list before was made, for the last few edits
    int depth = 1;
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
        return std::pair { RankedImConversation { std::make_shared<const ImConversation>(sorted.at(i)), i },
            ConversationOrder::of(sorted.at(i), i) };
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
    m_version = count > 0 ? nextVersion() : 0;
}

quint64 ImConversationList::nextVersion()
{
    static std::atomic<quint64> last { 0 };
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

qsizetype ImConversationList::size() const
{
    return OrderTree::size(m_byOrder);
}

const ImConversation &ImConversationList::at(qsizetype i) const
{
    return *OrderTree::nodeAt(m_byOrder, i).item.conversation;
}

const ImConversation *ImConversationList::find(const ImConversationKey &key) const
{
    const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(key));
    if (!keyNode)
        return nullptr;
    const auto [place, node] = OrderTree::find(m_byOrder, keyNode->item);
    return node ? node->item.conversation.get() : nullptr;
}

qsizetype ImConversationList::indexOf(const ImConversationKey &key) const
{
    const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(key));
    return keyNode ? OrderTree::find(m_byOrder, keyNode->item).first : -1;
}

namespace {

// Each key once, in the order first named, with its last entry, or none (null) when it left. The list never holds an
// entry without a target id, so one is neither put in nor taken out.
QVarLengthArray<std::pair<const ImConversationKey *, const ImConversation *>, 8> imConvListNamed(
    const QList<ImConversation> &upserted, const QList<ImConversationKey> &removed)
{
    QVarLengthArray<std::pair<const ImConversationKey *, const ImConversation *>, 8> named;
    QHash<ImConversationKey, qsizetype> slotOfKey; // made only for more than a few
    const bool few = upserted.size() + removed.size() <= 8;
    const auto note = [&](const ImConversationKey &key, const ImConversation *entry) {
        if (Text::isBlank(key.targetId))
            return;
        qsizetype slot = -1;
        if (few) {
            for (qsizetype i = 0; i < named.size() && slot < 0; ++i)
                slot = *named.at(i).first == key ? i : -1;
        } else {
            slot = slotOfKey.value(key, -1);
            if (slot < 0)
                slotOfKey.insert(key, named.size());
        }
        if (slot >= 0)
            named[slot].second = entry;
        else
            named.append({ &key, entry });
    };
    for (const ImConversation &conversation : upserted)
        note(conversation.key, &conversation);
    for (const ImConversationKey &key : removed)
        note(key, nullptr);
    return named;
}

} // namespace

ImConversationList ImConversationList::edited(
    const QList<ImConversation> &upserted, const QList<ImConversationKey> &removed) const
{
    QList<ConversationRanks::Move> moves;
    QVarLengthArray<const ImConversation *, 8> wasEntries; // each move's entry before
    QVarLengthArray<qsizetype, 8> keyPlaces; // each move's place in the index, -1 for an arrival
    for (const auto &[key, entry] : imConvListNamed(upserted, removed)) {
        const auto [keyPlace, keyNode] = KeyTree::find(m_byKey, ImConversationKeyOrder::of(*key));
        if (!keyNode && !entry)
            continue;
        const ImConversation *was = keyNode ? OrderTree::find(m_byOrder, keyNode->item).second->item.conversation.get()
                                            : nullptr;
        if (was && entry && *was == *entry)
            continue;
        moves.append(ConversationRanks::Move { keyNode ? std::optional(keyNode->item) : std::nullopt, entry, 0 });
        wasEntries.append(was);
        keyPlaces.append(keyNode ? keyPlace : -1);
    }
    if (moves.isEmpty())
        return *this;

    ImConversationList next = *this;
    auto made = std::make_shared<Made>();
    made->before = m_version;
    if (m_made && m_made->depth < kMostChainedChanges) {
        made->previous = m_made;
        made->depth = m_made->depth + 1;
    }
    // The change names the incoming entries themselves, shared, when every one of them moved in its order (a live
    // update's case): no entry is copied for it.
    bool everyIncoming = removed.isEmpty() && moves.size() == upserted.size();
    for (qsizetype i = 0; everyIncoming && i < moves.size(); ++i)
        everyIncoming = moves.at(i).after == &upserted.at(i);
    if (everyIncoming)
        made->change.upserted = upserted;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        if (moves.at(i).after) {
            if (!everyIncoming)
                made->change.upserted.append(*moves.at(i).after);
        } else {
            made->change.removed.append(wasEntries.at(i)->key);
        }
        next.m_unread += (moves.at(i).after ? imConvListUnread(*moves.at(i).after) : 0)
            - (wasEntries.at(i) ? imConvListUnread(*wasEntries.at(i)) : 0);
    }
    next.m_made = std::move(made);
    next.m_ranks.place(moves);

    // The index follows each move; the order takes them step by step while a move's paths (taking out and putting
    // in split and join once each, some 1.4 log2(n) nodes a path) copy fewer nodes than a new order, else in one pass.
    qsizetype log2 = 1;
    for (qsizetype n = size(); n > 1; n >>= 1)
        ++log2;
    const bool stepByStep = moves.size() <= kMostSteps || moves.size() * 6 * log2 < size();
    QList<qsizetype> out;
    QList<Placed> in;
    // The index places found above hold while the index only has orders replaced, not keys taken out or put in.
    bool keyPlacesHold = true;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const ConversationRanks::Move &move = moves.at(i);
        std::optional<Placed> now;
        if (move.after) {
            now = Placed { ConversationOrder::of(*move.after, move.rank),
                RankedImConversation { std::make_shared<const ImConversation>(*move.after), move.rank } };
        }
        const bool inPlace = move.before && now && *move.before == now->order; // same pin, time and rank
        if (!inPlace) {
            next.reindex(move.after ? move.after->key : wasEntries.at(i)->key, keyPlacesHold ? keyPlaces.at(i) : -1,
                move.before, now);
            keyPlacesHold = keyPlacesHold && move.before && now;
        }
        if (!stepByStep) {
            if (move.before)
                out.append(OrderTree::find(m_byOrder, *move.before).first);
            if (now)
                in.append(std::move(*now));
        } else if (inPlace) {
            next.m_byOrder
                = OrderTree::replace(next.m_byOrder, OrderTree::find(next.m_byOrder, now->order).first, now->item);
        } else {
            if (move.before)
                next.m_byOrder = OrderTree::remove(next.m_byOrder, OrderTree::find(next.m_byOrder, *move.before).first);
            if (now) {
                next.m_byOrder = OrderTree::insert(
                    next.m_byOrder, OrderTree::placeOf(next.m_byOrder, now->order), now->item, now->order);
            }
        }
    }
    if (!stepByStep)
        next.m_byOrder = mergedInOnePass(std::move(out), std::move(in));
    next.m_version = next.m_byOrder ? nextVersion() : 0;
    return next;
}

void ImConversationList::reindex(const ImConversationKey &key, qsizetype knownPlace,
    const std::optional<ConversationOrder> &before, const std::optional<Placed> &now)
{
    if (before && now && knownPlace >= 0) {
        m_byKey = KeyTree::replace(m_byKey, knownPlace, now->order);
        return;
    }
    const ImConversationKeyOrder keyOrder = ImConversationKeyOrder::of(key);
    const qsizetype place = before ? KeyTree::find(m_byKey, keyOrder).first : -1;
    if (before && now)
        m_byKey = KeyTree::replace(m_byKey, place, now->order);
    else if (before)
        m_byKey = KeyTree::remove(m_byKey, place);
    else
        m_byKey = KeyTree::insert(m_byKey, KeyTree::placeOf(m_byKey, keyOrder), now->order, keyOrder);
}

ImConversationList::OrderTree::NodePtr ImConversationList::mergedInOnePass(QList<qsizetype> out, QList<Placed> in) const
{
    // The entries kept, in their order, with the ones put in merged among them, sorted once.
    std::sort(out.begin(), out.end());
    std::sort(in.begin(), in.end(), [](const Placed &a, const Placed &b) { return a.order < b.order; });
    QList<std::pair<RankedImConversation, ConversationOrder>> merged;
    merged.reserve(size() - out.size() + in.size());
    qsizetype nextOut = 0;
    qsizetype nextIn = 0;
    qsizetype place = 0;
    for (PersistentTreeWalk<OrderTree::Node> walk(m_byOrder.get()); walk.node(); walk.next(), ++place) {
        if (nextOut < out.size() && out.at(nextOut) == place) {
            ++nextOut;
            continue;
        }
        const OrderTree::Node &kept = *walk.node();
        for (; nextIn < in.size() && in.at(nextIn).order < kept.order; ++nextIn)
            merged.append({ in.at(nextIn).item, in.at(nextIn).order });
        merged.append({ kept.item, kept.order });
    }
    for (; nextIn < in.size(); ++nextIn)
        merged.append({ in.at(nextIn).item, in.at(nextIn).order });
    return OrderTree::build(0, merged.size(), [&merged](qsizetype i) { return merged.at(i); });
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

std::optional<QList<const ImConversationListChange *>> ImConversationList::changesFrom(
    const ImConversationList &previous) const
{
    if (isSharedWith(previous))
        return QList<const ImConversationListChange *> {};
    // Versions compared: a version that went and another made in its memory do not compare equal, and a list made of
    // an empty one follows from any empty one.
    QList<const ImConversationListChange *> changes;
    for (const Made *made = m_made.get(); made; made = made->previous.get()) {
        changes.prepend(&made->change);
        if (made->before == previous.m_version)
            return changes;
    }
    return std::nullopt;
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
