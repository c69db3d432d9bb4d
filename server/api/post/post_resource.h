#pragma once

class ApiRequest;
class PostPresenter;
class PostWriter;
struct ApiReply;
struct ServerContext;

// One post: read it (the version 1 and 2 paths answer the same record), create it with or without a community,
// and let its author delete it.
class PostResource final {
public:
    PostResource(ServerContext &context, PostPresenter &presenter, PostWriter &writer);

    void registerRoutes();

private:
    ApiReply detail(ApiRequest &request);
    ApiReply create(ApiRequest &request);
    ApiReply createInCommunity(ApiRequest &request);
    ApiReply remove(ApiRequest &request);

    ServerContext &m_context;
    PostPresenter &m_presenter;
    PostWriter &m_writer;
};
