#include "viewmodels/messages/conversation_row_list.h"

#include <algorithm>

struct ConversationRowList::Node final {
    NodePtr left;
    NodePtr right;
    RankedConversationRow ranked;
    ConversationOrder order; // the row's, kept so that a search reads no row
    qsizetype size = 1;
};

namespace {

// The tree's coin: a fixed xorshift sequence, so that a run is repeatable. Everything runs on the UI thread.
quint64 rowListCoin()
{
    static quint64 state = 0x9E3779B97F4A7C15ull;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
}

} // namespace

// The tree is a randomized binary search tree by position (Martínez and Roura): a row goes in at the root of a
// subtree of n rows with chance 1/(n+1), and two trees are joined under the root of either with chance in
// proportion to their sizes, which keeps every shape as likely as in a tree built in random order (expected depth
// about 2 ln n) whatever the order of the changes. Nodes are never changed: a change copies the path it walks.
struct ConversationRowListTree final {
    using Node = ConversationRowList::Node;
    using NodePtr = std::shared_ptr<const Node>;

    static qsizetype size(const NodePtr &node) { return node ? node->size : 0; }

    static NodePtr make(NodePtr left, const RankedConversationRow &ranked, const ConversationOrder &order, NodePtr right)
    {
        auto node = std::make_shared<Node>();
        node->size = size(left) + size(right) + 1;
        node->left = std::move(left);
        node->right = std::move(right);
        node->ranked = ranked;
        node->order = order;
        return node;
    }

    // The node with other children.
    static NodePtr remake(NodePtr left, const Node &node, NodePtr right)
    {
        return make(std::move(left), node.ranked, node.order, std::move(right));
    }

    // The first `count` rows and the rest.
    static std::pair<NodePtr, NodePtr> split(const NodePtr &node, qsizetype count)
    {
        if (!node)
            return {};
        const qsizetype leftSize = size(node->left);
        if (count <= leftSize) {
            auto [first, rest] = split(node->left, count);
            return { std::move(first), remake(std::move(rest), *node, node->right) };
        }
        auto [first, rest] = split(node->right, count - leftSize - 1);
        return { remake(node->left, *node, std::move(first)), std::move(rest) };
    }

    static NodePtr join(const NodePtr &first, const NodePtr &rest)
    {
        if (!first)
            return rest;
        if (!rest)
            return first;
        const quint64 total = quint64(first->size + rest->size);
        if (rowListCoin() % total < quint64(first->size))
            return remake(first->left, *first, join(first->right, rest));
        return remake(join(first, rest->left), *rest, rest->right);
    }

    static NodePtr insert(
        const NodePtr &node, qsizetype at, const RankedConversationRow &ranked, const ConversationOrder &order)
    {
        if (rowListCoin() % quint64(size(node) + 1) == 0) {
            auto [first, rest] = split(node, at);
            return make(std::move(first), ranked, order, std::move(rest));
        }
        const qsizetype leftSize = size(node->left);
        if (at <= leftSize)
            return remake(insert(node->left, at, ranked, order), *node, node->right);
        return remake(node->left, *node, insert(node->right, at - leftSize - 1, ranked, order));
    }

    static NodePtr remove(const NodePtr &node, qsizetype at)
    {
        const qsizetype leftSize = size(node->left);
        if (at < leftSize)
            return remake(remove(node->left, at), *node, node->right);
        if (at == leftSize)
            return join(node->left, node->right);
        return remake(node->left, *node, remove(node->right, at - leftSize - 1));
    }

    // A balanced tree of rows[from, to).
    static NodePtr build(const QList<RankedConversationRow> &rows, qsizetype from, qsizetype to)
    {
        if (from >= to)
            return {};
        const qsizetype middle = from + (to - from) / 2;
        const RankedConversationRow &row = rows.at(middle);
        return make(build(rows, from, middle), row, row.order(), build(rows, middle + 1, to));
    }
};

ConversationOrder ConversationOrder::of(const ImConversation &conversation, qint64 rank)
{
    return ConversationOrder { conversation.isPinned, imConversationSortTime(conversation).micros(), rank };
}

bool ConversationOrder::tiesWith(const ConversationOrder &other) const
{
    return pinned == other.pinned && timeMicros == other.timeMicros;
}

bool operator<(const ConversationOrder &a, const ConversationOrder &b)
{
    if (a.pinned != b.pinned)
        return a.pinned;
    if (a.timeMicros != b.timeMicros)
        return a.timeMicros > b.timeMicros;
    return a.rank < b.rank;
}

ConversationRowList::ConversationRowList(NodePtr root, bool ordered)
    : m_root(std::move(root))
    , m_ordered(ordered)
{
}

ConversationRowList::ConversationRowList(const QList<ConversationRow> &rows)
{
    QList<RankedConversationRow> ranked;
    ranked.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        ranked.append(RankedConversationRow { rows.at(i), i });
        if (i > 0 && !(ranked.at(i - 1).order() < ranked.at(i).order()))
            m_ordered = false;
    }
    m_root = ConversationRowListTree::build(ranked, 0, ranked.size());
}

ConversationRowList ConversationRowList::fromRanked(const QList<RankedConversationRow> &rows, bool ordered)
{
    return ConversationRowList(ConversationRowListTree::build(rows, 0, rows.size()), ordered);
}

qsizetype ConversationRowList::size() const
{
    return ConversationRowListTree::size(m_root);
}

const ConversationRowList::Node &ConversationRowList::nodeAt(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    const Node *node = m_root.get();
    for (;;) {
        const qsizetype leftSize = ConversationRowListTree::size(node->left);
        if (i < leftSize) {
            node = node->left.get();
        } else if (i == leftSize) {
            return *node;
        } else {
            i -= leftSize + 1;
            node = node->right.get();
        }
    }
}

const ConversationRow &ConversationRowList::at(qsizetype i) const
{
    return nodeAt(i).ranked.row;
}

ConversationRow ConversationRowList::value(qsizetype i) const
{
    return i >= 0 && i < size() ? at(i) : ConversationRow();
}

ConversationOrder ConversationRowList::orderAt(qsizetype i) const
{
    return nodeAt(i).order;
}

qsizetype ConversationRowList::placeOf(const ConversationOrder &order) const
{
    qsizetype place = 0;
    const Node *node = m_root.get();
    while (node) {
        if (node->order < order) {
            place += ConversationRowListTree::size(node->left) + 1;
            node = node->right.get();
        } else {
            node = node->left.get();
        }
    }
    return place;
}

bool ConversationRowList::fitsAt(qsizetype i, const ConversationOrder &order) const
{
    return (i == 0 || orderAt(i - 1) < order) && (i >= size() || order < orderAt(i));
}

ConversationRowList ConversationRowList::inserted(qsizetype i, const RankedConversationRow &row) const
{
    Q_ASSERT(i >= 0 && i <= size());
    const ConversationOrder order = row.order();
    const bool ordered = m_ordered && fitsAt(i, order);
    return ConversationRowList(ConversationRowListTree::insert(m_root, i, row, order), ordered);
}

ConversationRowList ConversationRowList::removed(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    return ConversationRowList(ConversationRowListTree::remove(m_root, i), m_ordered);
}

QList<ConversationRow> ConversationRowList::toList() const
{
    QList<ConversationRow> rows;
    rows.reserve(size());
    for (const ConversationRow &row : *this)
        rows.append(row);
    return rows;
}

std::optional<ConversationRowSteps> ConversationRowList::edited(const QList<ConversationRowEdit> &edits) const
{
    if (!m_ordered)
        return std::nullopt;
    if (edits.size() <= kMostSteps)
        return editedStepByStep(edits, true);
    // An edit copies about four paths of some 1.4 log2(n) nodes each (taking out and putting in split and join
    // once each); a new list makes every node.
    qsizetype log2 = 1;
    for (qsizetype n = size(); n > 1; n >>= 1)
        ++log2;
    std::optional<ConversationRowSteps> result
        = edits.size() * 6 * log2 < size() ? editedStepByStep(edits, false) : editedInOnePass(edits);
    if (result) {
        result->reordered = true;
        result->steps.clear();
        result->edits = edits;
    }
    return result;
}

std::optional<ConversationRowSteps> ConversationRowList::editedStepByStep(
    const QList<ConversationRowEdit> &edits, bool recordSteps) const
{
    ConversationRowSteps result;
    result.before = *this;
    ConversationRowList rows = *this;
    // The place of the row a step takes out, if the list holds that very row there.
    const auto placeOfRow = [](const ConversationRowList &list, const RankedConversationRow &row) -> qsizetype {
        const qsizetype place = list.placeOf(row.order());
        return place < list.size() && list.at(place) == row.row ? place : -1;
    };
    // Puts the row in at the place of its order; a row of that very order there already breaks the order.
    const auto putIn = [](const ConversationRowList &list, const RankedConversationRow &row, qsizetype &place) {
        const ConversationOrder order = row.order();
        place = list.placeOf(order);
        const bool ordered = list.m_ordered && (place == list.size() || order < list.orderAt(place));
        return ConversationRowList(ConversationRowListTree::insert(list.m_root, place, row, order), ordered);
    };
    for (const ConversationRowEdit &edit : edits) {
        ConversationRowStep step;
        if (edit.before) {
            step.from = placeOfRow(rows, *edit.before);
            if (step.from < 0)
                return std::nullopt;
        }
        if (edit.before && edit.after) {
            rows = putIn(rows.removed(step.from), *edit.after, step.to);
            step.kind = step.to == step.from ? ConversationRowStep::Kind::changed : ConversationRowStep::Kind::moved;
            step.row = *edit.after;
        } else if (edit.before) {
            step.kind = ConversationRowStep::Kind::removed;
            step.row = *edit.before;
            rows = rows.removed(step.from);
        } else if (edit.after) {
            step.kind = ConversationRowStep::Kind::inserted;
            rows = putIn(rows, *edit.after, step.to);
            step.row = *edit.after;
        } else {
            continue;
        }
        if (!rows.m_ordered)
            return std::nullopt; // two rows of one order: the edits do not fit this list
        if (recordSteps) {
            step.after = rows;
            result.steps.append(std::move(step));
        }
    }
    result.after = rows;
    return result;
}

std::optional<ConversationRowSteps> ConversationRowList::editedInOnePass(const QList<ConversationRowEdit> &edits) const
{
    // The places the edits take rows out of, and the rows they put in, sorted once.
    QList<qsizetype> out;
    struct In {
        ConversationOrder order;
        RankedConversationRow row;
    };
    QList<In> in;
    for (const ConversationRowEdit &edit : edits) {
        if (edit.before) {
            const qsizetype place = placeOf(edit.before->order());
            if (place >= size() || at(place) != edit.before->row)
                return std::nullopt;
            out.append(place);
        }
        if (edit.after)
            in.append(In { edit.after->order(), *edit.after });
    }
    std::sort(out.begin(), out.end());
    std::sort(in.begin(), in.end(), [](const In &a, const In &b) { return a.order < b.order; });
    for (qsizetype i = 1; i < in.size(); ++i) {
        if (!(in.at(i - 1).order < in.at(i).order))
            return std::nullopt; // two rows of one order
    }
    QList<RankedConversationRow> merged;
    merged.reserve(size() - out.size() + in.size());
    qsizetype nextOut = 0;
    qsizetype nextIn = 0;
    qsizetype place = 0;
    for (auto it = begin(); it != end(); ++it, ++place) {
        if (nextOut < out.size() && out.at(nextOut) == place) {
            ++nextOut;
            continue;
        }
        if (nextIn < in.size()) {
            const ConversationOrder &kept = it.order();
            while (nextIn < in.size() && in.at(nextIn).order < kept)
                merged.append(in.at(nextIn++).row);
            if (nextIn < in.size() && !(kept < in.at(nextIn).order))
                return std::nullopt; // a row put in has the order of one kept
        }
        merged.append(it.ranked());
    }
    while (nextIn < in.size())
        merged.append(in.at(nextIn++).row);
    ConversationRowSteps result;
    result.before = *this;
    result.after = fromRanked(merged, true);
    return result;
}

ConversationRowList::const_iterator ConversationRowList::begin() const
{
    return const_iterator(m_root.get());
}

ConversationRowList::const_iterator ConversationRowList::end() const
{
    return const_iterator();
}

ConversationRowList::const_iterator::const_iterator(const Node *root)
{
    descendLeft(root);
}

void ConversationRowList::const_iterator::descendLeft(const Node *node)
{
    for (; node; node = node->left.get())
        m_path.append(node);
}

const ConversationRow &ConversationRowList::const_iterator::operator*() const
{
    return m_path.last()->ranked.row;
}

const RankedConversationRow &ConversationRowList::const_iterator::ranked() const
{
    return m_path.last()->ranked;
}

const ConversationOrder &ConversationRowList::const_iterator::order() const
{
    return m_path.last()->order;
}

ConversationRowList::const_iterator &ConversationRowList::const_iterator::operator++()
{
    const Node *done = m_path.last();
    m_path.removeLast();
    descendLeft(done->right.get());
    return *this;
}
