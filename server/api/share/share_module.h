#pragma once

#include "core/server_module.h"

class ApiRequest;
struct ApiReply;

// Sharing: the links the client creates for a post, a creator or a community, what the user did with a link,
// the public resolution of a link's token (and the small page "/s/<token>" opens in a browser), and the previews
// of web links in chats, answered from the platform's own pages and the sample world's known sites: the server
// never fetches an outside address.
class ShareModule final : public ServerModule {
public:
    [[nodiscard]] const char *name() const override { return "shares"; }
    void createSchema(ServerContext &context) override;
    void seed(ServerContext &context, const Json &world) override;
    void registerRoutes(ServerContext &context) override;

private:
    ApiReply createLink(ServerContext &context, ApiRequest &request) const;
    ApiReply recordEvent(ServerContext &context, ApiRequest &request) const;
    ApiReply resolve(ServerContext &context, ApiRequest &request) const;
    ApiReply page(ServerContext &context, ApiRequest &request) const;
    ApiReply webPreview(ServerContext &context, ApiRequest &request) const;
};
