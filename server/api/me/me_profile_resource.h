#pragma once

class InterestCatalog;
class MediaAssetStore;
class ProfileOptions;
struct ServerContext;

// PATCH "/me/profile": edits the signed-in user's profile. The edit names the profile version it was made on in
// "If-Match"; an edit of an older version is refused (409, 40904) and changes nothing, and every accepted edit
// raises the version by one. Answers the whole profile as GET "/me" does.
class MeProfileResource final {
public:
    static void registerRoutes(ServerContext &context, const InterestCatalog &interests, const ProfileOptions &options,
        const MediaAssetStore &assets);
};
