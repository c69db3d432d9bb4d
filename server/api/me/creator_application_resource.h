#pragma once

#include "core/json.h"

#include <optional>

class InterestCatalog;
class MediaAssetStore;
struct ServerContext;

// A user's applications to become a creator: the latest one (GET "/me/creator-applications/latest", null when
// there is none) and a new one (POST "/me/creator-applications", idempotent), refused while one is pending or
// once the user is a creator. Seeded from the "me" document's "creator_applications".
class CreatorApplicationResource final {
public:
    static constexpr int kMaxInterests = 3;
    static constexpr int kMinIntro = 10;
    static constexpr int kMaxIntro = 500;
    static constexpr int kMaxPortfolio = 6;

    static void createSchema(ServerContext &context);
    static void seed(ServerContext &context, const Json &applications);
    static void registerRoutes(ServerContext &context, const InterestCatalog &interests, const MediaAssetStore &assets);

    // The user's latest application as the API answers it, or none.
    [[nodiscard]] static std::optional<Json> latest(const ServerContext &context, const InterestCatalog &interests, qint64 userId);
};
