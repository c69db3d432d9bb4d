#pragma once

class ApiRequest;
class WatermarkPolicy;
struct ApiReply;
struct ServerContext;

// "/api/v2/me/post-watermark": the signed-in author's watermark policy; a save names the version it was made
// against in "If-Match".
class PostWatermarkResource final {
public:
    PostWatermarkResource(ServerContext &context, WatermarkPolicy &policy);

    void registerRoutes();

private:
    ApiReply read(ApiRequest &request);
    ApiReply save(ApiRequest &request);

    ServerContext &m_context;
    WatermarkPolicy &m_policy;
};
