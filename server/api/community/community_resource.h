#pragma once

#include "core/json.h"

class ApiRequest;
class CommunityPresenter;
struct ApiReply;
struct IdPage;
struct ServerContext;

// Communities: the recommended list (optionally one creator's), the signed-in user's joined or created ones, one
// community, and the owner's cover change under the community's version.
class CommunityResource final {
public:
    CommunityResource(ServerContext &context, CommunityPresenter &presenter);

    void registerRoutes();

private:
    ApiReply list(ApiRequest &request);
    ApiReply mine(ApiRequest &request);
    ApiReply detail(ApiRequest &request);
    ApiReply updateCover(ApiRequest &request);
    [[nodiscard]] Json page(const IdPage &page, qint64 viewerId) const;

    ServerContext &m_context;
    CommunityPresenter &m_presenter;
};
