#pragma once

#include <QtGlobal>

class ApiRequest;
struct ApiReply;
struct ServerContext;

// "/api/v2/post-images": one source picture of a post about to be published, as a multipart "file". The bytes
// must be a picture (PNG, JPEG, GIF or WebP by their signature, and readable as one) of at most 20 MB; the answer
// names the stored source by its id, which only its uploader can use.
class PostImageResource final {
public:
    explicit PostImageResource(ServerContext &context);

    void registerRoutes();

    static constexpr qint64 kMaxBytes = 20LL * 1024 * 1024;

private:
    ApiReply upload(ApiRequest &request);

    ServerContext &m_context;
};
