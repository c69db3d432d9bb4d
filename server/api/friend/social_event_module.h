#pragma once

#include "core/server_module.h"

#include <QString>

class ApiRequest;
class Database;
struct ApiReply;

// Each user's stream of social events (friend requests and their answers, group invitations and affairs) that the
// desktop client polls: numbered by a sequence that only grows, each naming the list it touches.
class SocialEventModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "social_events"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

    // Appends one event to a user's stream; `groupId` 0 leaves "group_id" out.
    static void record(Database &db, qint64 userId, const QString &eventType, const QString &destination,
        qint64 groupId = 0, bool notify = true);

private:
    ApiReply page(ServerContext &context, ApiRequest &request) const;
    ApiReply event(ServerContext &context, ApiRequest &request) const;
};
