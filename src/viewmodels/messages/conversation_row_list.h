#pragma once

#include "viewmodels/messages/conversation_row.h"

#include <QList>
#include <QVarLengthArray>

#include <iterator>
#include <memory>
#include <optional>

// Where a row stands in the chats list: pinned first, then the newer sort time, then the lower rank. The rank only
// tells apart rows of the same pin and time, so that they keep the order the conversation list gave them.
struct ConversationOrder final {
    bool pinned = false;
    qint64 timeMicros = 0;
    qint64 rank = 0;

    [[nodiscard]] static ConversationOrder of(const ImConversation &conversation, qint64 rank);
    // Same pin and time: only the rank sets them apart.
    [[nodiscard]] bool tiesWith(const ConversationOrder &other) const;
    // a stands above b.
    friend bool operator<(const ConversationOrder &a, const ConversationOrder &b);
    friend bool operator==(const ConversationOrder &, const ConversationOrder &) = default;
};

// A row with its rank in the list that holds it.
struct RankedConversationRow final {
    ConversationRow row;
    qint64 rank = 0;

    [[nodiscard]] ConversationOrder order() const { return ConversationOrder::of(row.conversation(), rank); }
};

// One conversation's row before and after an update: no `before` for a row that arrives, no `after` for one that
// leaves.
struct ConversationRowEdit final {
    std::optional<RankedConversationRow> before;
    std::optional<RankedConversationRow> after;
};

struct ConversationRowSteps;

// The chats list's rows in their order, each with its rank: an immutable value whose copies share everything, so
// the resolver, the published state and the list model hold the same rows and nobody copies them. Taking a row out,
// putting one in, reading the row at a place and finding the place of an order are logarithmic: the rows are the
// nodes of a randomized balanced tree by position, and a change copies only the path to the row it touches.
class ConversationRowList final {
public:
    class const_iterator;

    ConversationRowList() = default;
    // The rows in this order, ranked by place.
    ConversationRowList(const QList<ConversationRow> &rows); // NOLINT(google-explicit-constructor)

    [[nodiscard]] qsizetype size() const;
    [[nodiscard]] bool isEmpty() const { return !m_root; }
    [[nodiscard]] const ConversationRow &at(qsizetype i) const;
    // An empty row outside the list.
    [[nodiscard]] ConversationRow value(qsizetype i) const;
    [[nodiscard]] ConversationOrder orderAt(qsizetype i) const;
    // The rows stand in their order (every row above the next): true for every list the resolver makes from a
    // sorted conversation list, and what placeOf() and edited() need.
    [[nodiscard]] bool isOrdered() const { return m_ordered; }
    // The first place whose row does not stand above `order`: the place of the row of that very order, if any.
    [[nodiscard]] qsizetype placeOf(const ConversationOrder &order) const;

    [[nodiscard]] ConversationRowList inserted(qsizetype i, const RankedConversationRow &row) const;
    [[nodiscard]] ConversationRowList removed(qsizetype i) const;
    // The rows for which `keep` holds, with their ranks.
    template<typename Keep> [[nodiscard]] ConversationRowList filtered(Keep keep) const;
    // The list with the edits made, each row's before taken out and its after put in at the place of its order, and
    // how it got there; none when the list is not ordered or does not hold a row the edits take out. A few edits are
    // steps; more are one new order, made by editing the tree in turn while that copies fewer nodes than building
    // the list anew, else in one pass that merges the sorted rows put in with the rows kept.
    [[nodiscard]] std::optional<ConversationRowSteps> edited(const QList<ConversationRowEdit> &edits) const;

    [[nodiscard]] QList<ConversationRow> toList() const;
    // The same rows, not only equal ones.
    [[nodiscard]] bool isSharedWith(const ConversationRowList &other) const { return m_root == other.m_root; }

    [[nodiscard]] const_iterator begin() const;
    [[nodiscard]] const_iterator end() const;

    // More edits than this are made in one pass over the list and followed as one new order.
    static constexpr qsizetype kMostSteps = 16;

private:
    friend struct ConversationRowListTree;
    struct Node;
    using NodePtr = std::shared_ptr<const Node>;

    ConversationRowList(NodePtr root, bool ordered);
    [[nodiscard]] static ConversationRowList fromRanked(const QList<RankedConversationRow> &rows, bool ordered);
    [[nodiscard]] const Node &nodeAt(qsizetype i) const;
    [[nodiscard]] bool fitsAt(qsizetype i, const ConversationOrder &order) const;
    // Each edit on the tree in turn; with `recordSteps` false only the rows after them all.
    [[nodiscard]] std::optional<ConversationRowSteps> editedStepByStep(
        const QList<ConversationRowEdit> &edits, bool recordSteps) const;
    [[nodiscard]] std::optional<ConversationRowSteps> editedInOnePass(const QList<ConversationRowEdit> &edits) const;

    NodePtr m_root;
    bool m_ordered = true;
};

class ConversationRowList::const_iterator final {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ConversationRow;
    using difference_type = qsizetype;
    using pointer = const ConversationRow *;
    using reference = const ConversationRow &;

    const_iterator() = default;
    [[nodiscard]] reference operator*() const;
    [[nodiscard]] pointer operator->() const { return &**this; }
    [[nodiscard]] const RankedConversationRow &ranked() const;
    [[nodiscard]] const ConversationOrder &order() const;
    const_iterator &operator++();
    const_iterator operator++(int)
    {
        const_iterator was = *this;
        ++*this;
        return was;
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b)
    {
        return a.top() == b.top();
    }

private:
    friend class ConversationRowList;
    explicit const_iterator(const Node *root);
    void descendLeft(const Node *node);
    [[nodiscard]] const Node *top() const { return m_path.isEmpty() ? nullptr : m_path.last(); }

    QVarLengthArray<const Node *, 64> m_path; // the nodes whose row is still to come, the next one last
};

template<typename Keep> ConversationRowList ConversationRowList::filtered(Keep keep) const
{
    QList<RankedConversationRow> kept;
    for (auto it = begin(); it != end(); ++it) {
        if (keep(*it))
            kept.append(it.ranked());
    }
    return fromRanked(kept, m_ordered);
}

// One row's step from one list to the next, as a list model reports it.
struct ConversationRowStep final {
    enum class Kind { moved, changed, inserted, removed };
    Kind kind = Kind::changed;
    qsizetype from = -1; // in the rows before the step: moved, changed, removed
    qsizetype to = -1; // in the rows after it: moved, changed, inserted
    RankedConversationRow row; // the row put in (or, for removed, the one taken out)
    ConversationRowList after;
};

// How one list of rows became the next, for a list model to follow: one step per row (moved, changed in place,
// arrived or left), or, for an update of many rows at once, the new order in one go.
struct ConversationRowSteps final {
    ConversationRowList before;
    QList<ConversationRowStep> steps; // empty when reordered
    bool reordered = false;
    QList<ConversationRowEdit> edits; // when reordered: the rows that moved, changed, arrived or left
    ConversationRowList after;
};
