#pragma once

class MediaAssetStore;
struct ServerContext;

// The signed-in creator's homepage ("/me/creator-homepage": introduction and up to three featured works, with the
// certification, industry tags and counts the platform sets) and its settings ("/me/creator-homepage-settings":
// cover and its crop ratio, the same featured works as pinned works, links and the entry community). Both writes
// name the version they edit in "If-Match"; a stale one is refused with 409 and code 40904. What they save is
// what the public creator page shows.
class CreatorHomepageResource final {
public:
    static constexpr int kMaxFeatured = 3;
    static constexpr int kMaxIntro = 200;

    static void createSchema(ServerContext &context);
    static void registerRoutes(ServerContext &context, MediaAssetStore &assets);
};
