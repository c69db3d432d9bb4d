#pragma once

#include <QHash>

class ApiRequest;
class ChatGroupStore;
struct ApiReply;
struct ServerContext;

// Handing a group over, naming and unnaming administrators (management changes, carried out at once and answered
// as completed, unless an armed fault keeps one pending for some reads or needing a retry), the read marks of management notices, and invite codes: made by the owner or an
// administrator, redeemed by anybody who has one.
class ChatGroupGovernanceResource final {
public:
    ChatGroupGovernanceResource(ServerContext &context, ChatGroupStore &store);

    void createSchema();
    void registerRoutes();

private:
    ApiReply submitChange(ApiRequest &request);
    ApiReply pendingChange(ApiRequest &request);
    ApiReply showChange(ApiRequest &request);
    ApiReply retryChange(ApiRequest &request);
    ApiReply createInviteCode(ApiRequest &request);
    ApiReply redeemInviteCode(ApiRequest &request);
    // Carries out a stored change and marks it completed; a change its group, owner or member no longer allows
    // is marked void instead.
    void carryOut(qint64 changeId);

    ServerContext &m_context;
    ChatGroupStore &m_store;
    // Pending change id to the number of reads that still find it pending.
    QHash<qint64, int> m_pendingReads;
};
