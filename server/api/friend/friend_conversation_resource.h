#pragma once

class ApiRequest;
class FriendGraph;
struct ApiReply;
struct ServerContext;

// The signed-in user's settings of their direct chats (mute, pin and remark of a friend's conversation, each
// against the version last read), the list of every conversation's settings the chat client applies, and the
// guard events that end or reopen a direct chat when a friendship ends or starts again.
class FriendConversationResource final {
public:
    FriendConversationResource(ServerContext &context, FriendGraph &graph);

    void registerRoutes();

private:
    ApiReply preference(ApiRequest &request);
    ApiReply updatePreference(ApiRequest &request);
    ApiReply preferences(ApiRequest &request);
    ApiReply guards(ApiRequest &request);

    ServerContext &m_context;
    FriendGraph &m_graph;
};
