#pragma once

#include <QtGlobal>

class ApiRequest;
struct ApiReply;
struct ServerContext;

// "/api/v2/post-images": one source picture of a post about to be published, as a form field "file" (an
// UploadedPicture); the answer names the stored source by its id, which only its uploader can use.
class PostImageResource final {
public:
    explicit PostImageResource(ServerContext &context);

    void registerRoutes();

private:
    ApiReply upload(ApiRequest &request);

    ServerContext &m_context;
};
