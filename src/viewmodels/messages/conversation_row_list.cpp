/*
 * Builds an immutable list on a shared tree: a change makes a new root, while earlier lists keep
 * theirs. Beside the rows it carries a flag telling whether their orders strictly rise, because
 * searching by order means something only then. edited() checks that flag and applies a batch
 * either by tree edits in turn or by a single merge. Both ways return nothing for a batch that
 * does not match the list, which itself stays as it was. then() joins two such results into one.
 */
#include "viewmodels/messages/conversation_row_list.h"

#include <QHash>

#include <algorithm>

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
        // Rows of equal pin and time still pass, because the rank is the place: tied rows at
        // places 3 and 4 get ranks 3 and 4. Only a row that belongs above its predecessor clears
        // the flag, and edited() then refuses the list.
        if (i > 0 && !(ranked.at(i - 1).order() < ranked.at(i).order()))
            m_ordered = false;
    }
    m_root = fromRanked(ranked, m_ordered).m_root;
}

ConversationRowList ConversationRowList::fromRanked(const QList<RankedConversationRow> &rows, bool ordered)
{
    // Takes `ordered` on the caller's word without comparing the orders. Ranks are kept as given,
    // so they may have gaps, for example after filtering.
    return ConversationRowList(
        Tree::build(0, rows.size(), [&rows](qsizetype i) { return std::pair { rows.at(i), rows.at(i).order() }; }),
        ordered);
}

qsizetype ConversationRowList::size() const
{
    return Tree::size(m_root);
}

const ConversationRowList::Node &ConversationRowList::nodeAt(qsizetype i) const
{
    return Tree::nodeAt(m_root, i);
}

const ConversationRow &ConversationRowList::at(qsizetype i) const
{
    return nodeAt(i).item.row;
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
    return Tree::placeOf(m_root, order);
}

bool ConversationRowList::fitsAt(qsizetype i, const ConversationOrder &order) const
{
    // Both comparisons are strict, so an equal order on either side fails; a missing neighbour at
    // either end of the list passes.
    return (i == 0 || orderAt(i - 1) < order) && (i >= size() || order < orderAt(i));
}

ConversationRowList ConversationRowList::inserted(qsizetype i, const RankedConversationRow &row) const
{
    Q_ASSERT(i >= 0 && i <= size());
    const ConversationOrder order = row.order();
    // A list already out of order stays marked so, even when this row fits between its neighbours.
    const bool ordered = m_ordered && fitsAt(i, order);
    return ConversationRowList(Tree::insert(m_root, i, row, order), ordered);
}

ConversationRowList ConversationRowList::removed(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    // The remaining rows keep their sequence, so taking one out cannot break the order.
    return ConversationRowList(Tree::remove(m_root, i), m_ordered);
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
    // A small batch keeps its single steps for a model to follow; an empty one gives the same rows
    // and no steps.
    if (edits.size() <= kMostSteps) {
        std::optional<ConversationRowSteps> result = editedStepByStep(edits, true);
        if (result)
            result->edits = edits;
        return result;
    }
    // An edit copies about four paths of some 1.4 log2(n) nodes each (taking out and putting in split and join
    // once each); a new list makes every node.
    qsizetype log2 = 1;
    for (qsizetype n = size(); n > 1; n >>= 1)
        ++log2;
    // For 10,000 rows log2 comes to 14, so up to 119 edits (119 * 84 = 9,996) go through the tree
    // and 120 take the single pass. For 1,000 rows it is 10, and even 17 edits (1,020) take the
    // single pass.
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
        // Rows compare by identity, so an edit whose `before` was taken from an outdated row is
        // refused even if its order still matches.
        return place < list.size() && list.at(place) == row.row ? place : -1;
    };
    // Puts the row in at the place of its order; a row of that very order there already breaks the order.
    const auto putIn = [](const ConversationRowList &list, const RankedConversationRow &row, qsizetype &place) {
        const ConversationOrder order = row.order();
        place = list.placeOf(order);
        // Checking the row below is enough: placeOf() has already established that the row above
        // stands strictly before this order.
        const bool ordered = list.m_ordered && (place == list.size() || order < list.orderAt(place));
        return ConversationRowList(Tree::insert(list.m_root, place, row, order), ordered);
    };
    for (const ConversationRowEdit &edit : edits) {
        ConversationRowStep step;
        if (edit.before) {
            step.from = placeOfRow(rows, *edit.before);
            if (step.from < 0)
                return std::nullopt;
        }
        if (edit.before && edit.after && edit.after->order() == rows.orderAt(step.from)) {
            // Same pin, time and rank: the row changes in place, and only the path to it is copied.
            rows = ConversationRowList(Tree::replace(rows.m_root, step.from, *edit.after), rows.m_ordered);
            step.to = step.from;
            step.kind = ConversationRowStep::Kind::changed;
            step.row = *edit.after;
        } else if (edit.before && edit.after) {
            // The new place is searched with the old row gone, so `to` counts without it. Moving A
            // below B in A, B, C leaves B, C and gives from 0, to 1. Landing on the same place
            // means that no other row was passed, hence `changed`.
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
        // Checked after each edit, since the next one searches this list by order. An order must
        // therefore be free when its edit comes, even if a later edit would vacate it.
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
            // Each place is looked up in the untouched list, so the sequence of the edits does not
            // matter and one row may take an order that another gives up.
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
    // After sorting, equal orders are neighbours, so comparing adjacent pairs finds them.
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
        // Rows taken out are skipped before any comparison, so a row put in may reuse their order
        // without counting as a clash.
        if (nextOut < out.size() && out.at(nextOut) == place) {
            ++nextOut;
            continue;
        }
        if (nextIn < in.size()) {
            const ConversationOrder &kept = it.order();
            while (nextIn < in.size() && in.at(nextIn).order < kept)
                merged.append(in.at(nextIn++).row);
            // The loop above stopped at an order not below the kept one; if it is not above it
            // either, the two are equal.
            if (nextIn < in.size() && !(kept < in.at(nextIn).order))
                return std::nullopt; // a row put in has the order of one kept
        }
        merged.append(it.ranked());
    }
    while (nextIn < in.size())
        merged.append(in.at(nextIn++).row);
    ConversationRowSteps result;
    result.before = *this;
    // Strictly rising rows were merged and ties refused, so the result can be marked as ordered
    // without another check.
    result.after = fromRanked(merged, true);
    return result;
}

// Expects `next` to start from the list this one ended with; that is not checked here.
ConversationRowSteps ConversationRowSteps::then(const ConversationRowSteps &next) const
{
    ConversationRowSteps chained;
    chained.before = before;
    chained.after = next.after;
    chained.reordered = reordered || next.reordered;
    // One reordered part leaves a gap that single steps cannot bridge, so the whole chain counts
    // as reordered.
    if (!chained.reordered)
        chained.steps = steps + next.steps;
    QHash<QString, qsizetype> slotOfKey;
    for (const QList<ConversationRowEdit> *list : { &edits, &next.edits }) {
        for (const ConversationRowEdit &edit : *list) {
            const QString &key = (edit.before ? edit.before->row : edit.after->row).keyValue();
            const auto found = slotOfKey.constFind(key);
            if (found == slotOfKey.cend()) {
                slotOfKey.insert(key, chained.edits.size());
                chained.edits.append(edit);
            } else {
                // The first `before` stays and the latest `after` wins: a row going from A to B
                // and then from B to C becomes one edit from A to C.
                chained.edits[*found].after = edit.after;
            }
        }
    }
    // A row that arrived in the first part and left in the second has neither side now and cancels
    // out.
    chained.edits.removeIf([](const ConversationRowEdit &edit) { return !edit.before && !edit.after; });
    return chained;
}

ConversationRowList::const_iterator ConversationRowList::begin() const
{
    // The iterator gets a bare pointer and shares no ownership, so the list, or a copy of it, must
    // outlive the walk.
    return const_iterator(m_root.get());
}

ConversationRowList::const_iterator ConversationRowList::end() const
{
    return const_iterator();
}

const ConversationRow &ConversationRowList::const_iterator::operator*() const
{
    return m_walk.node()->item.row;
}

const RankedConversationRow &ConversationRowList::const_iterator::ranked() const
{
    return m_walk.node()->item;
}

const ConversationOrder &ConversationRowList::const_iterator::order() const
{
    return m_walk.node()->order;
}

ConversationRowList::const_iterator &ConversationRowList::const_iterator::operator++()
{
    m_walk.next();
    return *this;
}
