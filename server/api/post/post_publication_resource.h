#pragma once

#include "core/json.h"

class ApiRequest;
class PostPresenter;
class PostWriter;
class WatermarkPolicy;
struct ApiReply;
struct ServerContext;

// Publishing a post with pictures in two steps under "/api/v2/post-publications": prepare renders the uploaded
// sources as they will be published (stamped with the author's watermark where the policy applies) into a
// publication, and publish turns that publication into a post, once: publishing a publication again, under any
// key, answers the post it already became. Reading a publication back tells a client whose publish answer was
// lost whether the post exists.
class PostPublicationResource final {
public:
    PostPublicationResource(ServerContext &context, PostPresenter &presenter, PostWriter &writer, WatermarkPolicy &policy);

    void registerRoutes();

private:
    ApiReply prepare(ApiRequest &request);
    ApiReply status(ApiRequest &request);
    ApiReply publish(ApiRequest &request);
    [[nodiscard]] Json describe(const QString &publicationId, qint64 ownerId) const;

    ServerContext &m_context;
    PostPresenter &m_presenter;
    PostWriter &m_writer;
    WatermarkPolicy &m_policy;
};
