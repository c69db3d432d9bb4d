#pragma once

class InterestCatalog;
class MediaAssetStore;
struct ServerContext;

// PUT "/me/onboarding": completes the profile of a new account (nickname, an uploaded avatar and at least three
// interests of the catalogue); its next step becomes "entry_home". Answers the whole profile as GET "/me" does.
class OnboardingResource final {
public:
    static constexpr int kMinInterests = 3;

    static void registerRoutes(ServerContext &context, const InterestCatalog &interests, const MediaAssetStore &assets);
};
