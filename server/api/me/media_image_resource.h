#pragma once

class MediaAssetStore;
struct ServerContext;

// "POST /api/v1/media/images": a picture for anything but a post (an avatar, a cover, a group's avatar, evidence),
// as the form field "file" (an UploadedPicture) with its "purpose". The answer is its served address and the asset
// id by which the signed-in uploader names it afterwards.
class MediaImageResource final {
public:
    static void registerRoutes(ServerContext &context, MediaAssetStore &assets);
};
