#pragma once

class ProfileOptions;
struct ServerContext;

// The catalogues a profile draws from: GET "/profile-options/occupations" and the province, city and district
// tree of GET "/profile-options/china-regions".
class ProfileOptionResource final {
public:
    static void registerRoutes(ServerContext &context, const ProfileOptions &options);
};
