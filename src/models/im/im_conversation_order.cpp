/*
 * Builds sort keys for conversations and gives changed ones a new rank for breaking ties. place()
 * compares the key before and after the change, then draws from two counters that move away from
 * the ranks in use, upwards for climbers and arrivals, downwards for those that drop. Both
 * counters live on between calls, so a rank handed out is not handed out again.
 */
#include "models/im/im_conversation_order.h"

#include <QVarLengthArray>

#include <algorithm>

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

ConversationRanks::ConversationRanks(qint64 count)
    : m_nextLater(count)
{
}

void ConversationRanks::place(QList<Move> &moves)
{
    // The conversations moving up, the ones arriving and the ones moving down, each to be ranked among the
    // conversations of its new pin and time.
    QVarLengthArray<qsizetype, 8> movingUp;
    QVarLengthArray<qsizetype, 8> arriving;
    QVarLengthArray<qsizetype, 8> movingDown;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        Move &move = moves[i];
        if (!move.after)
            continue;
        if (!move.before) {
            arriving.append(i);
            continue;
        }
        // Built with the old rank, so pin and time alone decide whether the conversation moved and
        // which way.
        const ConversationOrder now = ConversationOrder::of(*move.after, move.before->rank);
        if (now.tiesWith(*move.before))
            move.rank = move.before->rank;
        else
            (now < *move.before ? movingUp : movingDown).append(i);
    }
    const auto byOrderBefore = [&moves](qsizetype a, qsizetype b) { return *moves.at(a).before < *moves.at(b).before; };
    std::sort(movingUp.begin(), movingUp.end(), byOrderBefore);
    std::sort(movingDown.begin(), movingDown.end(), byOrderBefore);
    for (const qsizetype i : std::as_const(movingUp))
        moves[i].rank = m_nextLater++;
    for (const qsizetype i : std::as_const(arriving))
        moves[i].rank = m_nextLater++;
    // Walked backwards because the counter falls: with X above Y and the counter at -1, Y gets -1
    // and X gets -2, which keeps X above.
    for (auto it = movingDown.crbegin(); it != movingDown.crend(); ++it)
        moves[*it].rank = m_nextEarlier--;
}
