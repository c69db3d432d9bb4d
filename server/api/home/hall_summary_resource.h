#pragma once

class ApiRequest;
struct ApiReply;
struct ServerContext;

// "/creator-hall-summaries": for the creators on screen in the hall of fame, whether they signed in lately (a
// label valid for at most a minute) and, when asked, their recent publishing.
class HallSummaryResource final {
public:
    explicit HallSummaryResource(ServerContext &context);

    void registerRoutes();

private:
    ApiReply summaries(ApiRequest &request);

    ServerContext &m_context;
};
