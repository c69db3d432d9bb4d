#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_order.h"
#include "utils/persistent_tree.h"

#include <QList>

#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>

// A conversation with its rank in the list that holds it; shared, so that copying a node of the list copies a
// pointer.
struct RankedImConversation final {
    std::shared_ptr<const ImConversation> conversation;
    qint64 rank = 0;
};

// A key as the list's index orders it: by its hash first, so that a search compares few texts.
struct ImConversationKeyOrder final {
    size_t hash = 0;
    ImConversationKey key;

    [[nodiscard]] static ImConversationKeyOrder of(const ImConversationKey &key);
    friend bool operator<(const ImConversationKeyOrder &a, const ImConversationKeyOrder &b);
};

// What made a list of the one before it: the entries that arrived or changed, as they now are, in the order the
// change named them, and the keys that left.
struct ImConversationListChange final {
    QList<ImConversation> upserted;
    QList<ImConversationKey> removed;
};

// A conversation list, sorted as sortImConversations sorts (pinned first, then the newest; no entry without a target
// id; one entry per key), as an immutable value whose copies share everything. Beside the order it keeps an index by
// key, and the sum of the unread counts: finding a conversation, changing, adding or taking out one, and the total
// are logarithmic (or constant), so a live update never passes over the list or copies it. An edited list lands
// every entry where mergeImConversations and removeImConversations put it (entries of one pin and time included),
// and knows the change that made it of the list before, for a reader that holds that list to follow.
class ImConversationList final {
public:
    class const_iterator;

    ImConversationList() = default;
    // The entries sorted; of two entries of one key the later one, in the place of the first.
    ImConversationList(const QList<ImConversation> &conversations); // NOLINT(google-explicit-constructor)
    ImConversationList(std::initializer_list<ImConversation> conversations);

    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return !m_byOrder; }
    [[nodiscard]] const ImConversation &at(qsizetype i) const;
    // The entry of the key, or null.
    [[nodiscard]] const ImConversation *find(const ImConversationKey &key) const;
    // The place of the key's entry, or -1.
    [[nodiscard]] qsizetype indexOf(const ImConversationKey &key) const;
    // The unread counts added up, a negative count as 0.
    [[nodiscard]] qint64 unreadTotal() const { return m_unread; }

    // The list with the entries of `upserted` put in, each in place of its key's entry, and the keys of `removed`
    // taken out (a key named twice takes its last mention); the list itself when that changes nothing.
    [[nodiscard]] ImConversationList edited(
        const QList<ImConversation> &upserted, const QList<ImConversationKey> &removed) const;
    [[nodiscard]] ImConversationList merged(const QList<ImConversation> &incoming) const { return edited(incoming, {}); }
    [[nodiscard]] ImConversationList removed(const QList<ImConversationKey> &keys) const { return edited({}, keys); }
    // Without the entries `drop` holds for: one pass, and the keys taken out as a change.
    [[nodiscard]] ImConversationList without(const std::function<bool(const ImConversation &)> &drop) const;

    // The changes that made this list of `previous`, oldest first, when it was made of that very list by the last
    // few edits (none when it is that list); nothing when it was not.
    [[nodiscard]] std::optional<QList<const ImConversationListChange *>> changesFrom(
        const ImConversationList &previous) const;
    // The same entries, not only equal ones.
    [[nodiscard]] bool isSharedWith(const ImConversationList &other) const { return m_byOrder == other.m_byOrder; }

    [[nodiscard]] QList<ImConversation> toList() const;
    [[nodiscard]] const_iterator begin() const;
    [[nodiscard]] const_iterator end() const;

    // More changed entries than this are put in step by step whenever that copies fewer nodes than a new list.
    static constexpr qsizetype kMostSteps = 16;
    // How many edits back a list still tells its changes.
    static constexpr int kMostChainedChanges = 8;

private:
    using OrderTree = PersistentTree<RankedImConversation, ConversationOrder>;
    using KeyTree = PersistentTree<ConversationOrder, ImConversationKeyOrder>;
    struct Made;
    // An entry with its order, on its way in.
    struct Placed {
        ConversationOrder order;
        RankedImConversation item;
    };

    void build(const QList<ImConversation> &sorted);
    // The index after the key's entry left its order `before` (none: it arrives) for `now` (none: it leaves);
    // `knownPlace` is the key's place in the index when the caller knows it, else -1.
    void reindex(const ImConversationKey &key, qsizetype knownPlace, const std::optional<ConversationOrder> &before,
        const std::optional<Placed> &now);
    // The order without the entries at the places `out`, with the entries `in` put in.
    [[nodiscard]] OrderTree::NodePtr mergedInOnePass(QList<qsizetype> out, QList<Placed> in) const;

    OrderTree::NodePtr m_byOrder;
    KeyTree::NodePtr m_byKey; // each key with the order of its entry
    qint64 m_unread = 0;
    ConversationRanks m_ranks;
    std::shared_ptr<const Made> m_made; // how this list was made of the one before, and that one of its own, if so
    // Each order tree made gets a version of its own, which its copies share; every empty list is version 0.
    quint64 m_version = 0;
    [[nodiscard]] static quint64 nextVersion();
};

class ImConversationList::const_iterator final {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ImConversation;
    using difference_type = qsizetype;
    using pointer = const ImConversation *;
    using reference = const ImConversation &;

    const_iterator() = default;
    [[nodiscard]] reference operator*() const { return *m_walk.node()->item.conversation; }
    [[nodiscard]] pointer operator->() const { return &**this; }
    [[nodiscard]] const ConversationOrder &order() const { return m_walk.node()->order; }
    const_iterator &operator++()
    {
        m_walk.next();
        return *this;
    }
    const_iterator operator++(int)
    {
        const_iterator was = *this;
        ++*this;
        return was;
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_walk.node() == b.m_walk.node(); }

private:
    friend class ImConversationList;
    explicit const_iterator(const OrderTree::Node *root)
        : m_walk(root)
    {
    }

    PersistentTreeWalk<OrderTree::Node> m_walk;
};
