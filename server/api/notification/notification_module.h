#pragma once

#include "core/server_module.h"

#include <memory>

class ApiRequest;
class NotificationInbox;
class NotificationPreferenceResource;
struct ApiReply;

// The notification center: the user's system notifications (sample ones and those the other families deliver),
// their read marks, the message center's summary of unread counts, and the notification settings.
class NotificationModule final : public ServerModule {
public:
    NotificationModule();
    ~NotificationModule() override;

    [[nodiscard]] const char *name() const override { return "notifications"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply list(ServerContext &context, ApiRequest &request) const;
    ApiReply detail(ServerContext &context, ApiRequest &request) const;
    ApiReply markRead(ServerContext &context, ApiRequest &request) const;
    ApiReply summary(ServerContext &context, ApiRequest &request) const;

    std::unique_ptr<NotificationInbox> m_inbox;
    std::unique_ptr<NotificationPreferenceResource> m_preferences;
};
