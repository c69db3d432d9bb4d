#pragma once

#include "models/im/im_conversation.h"

#include <QList>

#include <optional>

// Where a conversation stands in a list: pinned first, then the newer sort time, then the lower rank. The rank only
// tells apart conversations of the same pin and time, so that they keep the order the list gave them.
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

// The ranks an update gives the conversations it changed, so that a list kept in ConversationOrder puts every one
// where the stable sort of mergeImConversations puts it: a conversation that keeps its pin and time keeps its rank
// (and its place among the ones of that pin and time); one that moves up, or arrives, goes after the conversations of
// its new pin and time, one that moves down before them; several keep the order they stood in, arrivals the order
// they came in. One per list, going on with it from version to version.
class ConversationRanks final {
public:
    // For a list whose `count` conversations are ranked 0 to count - 1 by place.
    explicit ConversationRanks(qint64 count = 0);

    struct Move {
        std::optional<ConversationOrder> before; // none for a conversation that arrives
        const ImConversation *after = nullptr; // null for one that leaves
        qint64 rank = 0; // set by place() for every move with an `after`
    };
    // `moves` in the order the update names them, each conversation once.
    void place(QList<Move> &moves);

private:
    qint64 m_nextLater = 0;
    qint64 m_nextEarlier = -1;
};
