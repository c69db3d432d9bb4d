#pragma once

#include "core/json.h"

class ApiRequest;
struct ApiReply;
struct ServerContext;

// The signed-in user's notification settings: one switch per kind of in-app notification (likes among them) and
// the push settings with quiet hours, each written against the version last read.
class NotificationPreferenceResource final {
public:
    explicit NotificationPreferenceResource(ServerContext &context);

    void createSchema();
    // The sample world's settings: "push_preferences" and "notification_preferences" rows by user, at version 1.
    void seed(const Json &world);
    void registerRoutes();

private:
    ApiReply preferences(ApiRequest &request);
    ApiReply updatePreference(ApiRequest &request);
    ApiReply push(ApiRequest &request);
    ApiReply updatePush(ApiRequest &request);

    ServerContext &m_context;
};
