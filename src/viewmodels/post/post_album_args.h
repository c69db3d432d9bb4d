#pragma once

#include "api/media/post_media_set.h"
#include "platform/session/session_identity.h"

#include <memory>

class PostMediaRepository;

// What the album of a post is opened with: only images the viewer may still see, all displayable.
struct PostAlbumArgs final {
    qint64 postId = 0;
    PostMediaSet mediaSet;
    QString initialAssetId;
    // The instance and the identity at opening; the album closes when either changes.
    std::shared_ptr<PostMediaRepository> repository;
    SessionIdentity sessionIdentity;
};
