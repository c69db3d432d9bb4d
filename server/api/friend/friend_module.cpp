/*
 * Wires the friend feature together. One graph object over the database answers who knows or
 * blocks whom, a presenter turns accounts and requests into JSON, and three resources serve the
 * routes on top of them. createSchema has to run first, since it creates the graph and presenter
 * that seed and registerRoutes dereference without a check. It also puts three callbacks into the
 * server context, through which other code can ask about two users without depending on the graph.
 */
#include "api/friend/friend_module.h"

#include "api/friend/friend_conversation_resource.h"
#include "api/friend/friend_graph.h"
#include "api/friend/friend_list_resource.h"
#include "api/friend/friend_presenter.h"
#include "api/friend/friend_request_resource.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"

namespace {

constexpr qint64 kFriendSeedHourMs = 3600LL * 1000;

// A pair [a, b] of user ids from the sample world, or nothing.
std::optional<std::pair<qint64, qint64>> friendPairOf(const Json &value)
{
    // Only a two-element array of whole numbers passes: [1, 2] gives a pair, while [1, 2.0], [1]
    // or [1, 2, 3] gives nothing and seed skips the entry.
    if (!value.is_array() || value.size() != 2 || !value[0].is_number_integer() || !value[1].is_number_integer())
        return std::nullopt;
    return std::make_pair(value[0].get<qint64>(), value[1].get<qint64>());
}

} // namespace

FriendModule::FriendModule() = default;
FriendModule::~FriendModule() = default;

void FriendModule::createSchema(ServerContext &context)
{
    m_graph = std::make_unique<FriendGraph>(context.db);
    m_graph->createSchema();
    m_presenter = std::make_unique<FriendPresenter>(context, *m_graph);
    FriendGraph &graph = *m_graph;
    // The callbacks hold a reference to the graph this module owns, so they may only be called
    // while the module lives. A second createSchema replaces the graph and the callbacks together.
    context.relationshipOf = [&graph](qint64 viewerId, qint64 userId) {
        if (graph.areFriends(viewerId, userId))
            return QStringLiteral("friend");
        // Friendship is tested first, so friends who also share a group are reported as "friend".
        return graph.shareGroup(viewerId, userId) ? QStringLiteral("shared_group") : QStringLiteral("none");
    };
    context.directChatRefusal = [&graph](qint64 senderId, qint64 peerId) { return graph.directChatRefusal(senderId, peerId); };
    context.mayAddToGroup = [&graph](qint64 inviterId, qint64 inviteeId) { return graph.mayAddToGroup(inviterId, inviteeId); };
}

void FriendModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    const qint64 now = times::nowMs();
    for (const Json &pair : world.value("friendships", Json::array()))
        if (const auto users = friendPairOf(pair))
            m_graph->befriend(users->first, users->second, now - 30 * 24 * kFriendSeedHourMs);
    for (const Json &block : world.value("blocks", Json::array()))
        if (const auto users = friendPairOf(block))
            m_graph->block(users->first, users->second, now);
    for (const Json &request : world.value("requests", Json::array())) {
        const qint64 from = json::integer(request, "from").value_or(0);
        const qint64 to = json::integer(request, "to").value_or(0);
        if (from <= 0 || to <= 0)
            continue;
        // A fraction of an hour works too: 1.5 gives 5,400,000 ms before now. The status is stored
        // as given, so an "accepted" row creates no friendship by itself; that pair must also
        // stand under "friendships".
        const qint64 at = now - qint64(request.value("hours_ago", 1.0) * kFriendSeedHourMs);
        context.db.run("INSERT INTO friend_requests (requester_id, receiver_id, message, status, created_at)"
                       " VALUES (?, ?, ?, ?, ?)",
            from, to, json::string(request, "message").value_or(QString()),
            json::string(request, "status").value_or(QStringLiteral("pending")), at);
    }
}

void FriendModule::registerRoutes(ServerContext &context)
{
    // The request resource keeps plain references to the graph and presenter, and its route
    // handlers capture the resource itself, so all of them stay members for as long as the routes
    // are served.
    m_list = std::make_unique<FriendListResource>(context, *m_graph, *m_presenter);
    m_list->registerRoutes();
    m_requests = std::make_unique<FriendRequestResource>(context, *m_graph, *m_presenter);
    m_requests->registerRoutes();
    m_conversations = std::make_unique<FriendConversationResource>(context, *m_graph);
    m_conversations->registerRoutes();
}
