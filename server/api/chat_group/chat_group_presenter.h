#pragma once

#include "core/json.h"

class ChatGroupStore;
struct ChatGroupMemberRecord;
struct ChatGroupRecord;
struct ServerContext;

// The chat group family's records: a group in full (with the viewer's membership), a group in a list, a member,
// a join application and the viewer's conversation preference.
class ChatGroupPresenter final {
public:
    ChatGroupPresenter(ServerContext &context, ChatGroupStore &store);

    [[nodiscard]] Json detail(const ChatGroupRecord &group, qint64 viewerId) const;
    [[nodiscard]] Json summary(const ChatGroupRecord &group, qint64 viewerId) const;
    [[nodiscard]] Json member(const ChatGroupMemberRecord &member) const;
    [[nodiscard]] Json preference(qint64 groupId, qint64 userId) const;
    // The token a dissolution must carry: it changes with every version of the group, so an owner dissolves
    // only the group they last saw.
    [[nodiscard]] static QString dissolutionToken(const ChatGroupRecord &group);

private:
    ServerContext &m_context;
    ChatGroupStore &m_store;
};
