/*
 * Sets up the account family: it builds the shared profile options, interest catalogue and asset
 * store, fills the sample accounts and hands the shared objects to the resources that answer the
 * routes. createSchema has to come first, because seed uses m_options and registerRoutes
 * dereferences all three objects. Seeded details go into each account's "extra" document, from
 * which the profile is later answered.
 */
#include "api/me/me_module.h"

#include "api/me/cobo_id_resource.h"
#include "api/me/creator_application_resource.h"
#include "api/me/creator_content_resource.h"
#include "api/me/creator_homepage_resource.h"
#include "api/me/creator_manager_resource.h"
#include "api/me/creator_settings_resource.h"
#include "api/me/interest_catalog.h"
#include "api/me/me_profile_resource.h"
#include "api/me/me_resource.h"
#include "api/me/me_settings_resource.h"
#include "api/me/media_image_resource.h"
#include "api/me/profile_option_resource.h"
#include "api/me/profile_options.h"
#include "core/sample_world.h"
#include "core/server_context.h"
#include "store/account_store.h"
#include "store/database.h"
#include "store/media_asset_store.h"

// Both are defined here, where the included headers complete the types that me_module.h only
// declares; unique_ptr needs the complete type to delete its object.
MeModule::MeModule() = default;
MeModule::~MeModule() = default;

void MeModule::createSchema(ServerContext &context)
{
    // The options come straight from the sample document under this module's name, so they are
    // there even if seed is never called.
    m_options = std::make_unique<ProfileOptions>(sampleWorld::document(QString::fromLatin1(name())));
    // The catalogue's table is the onboarding family's; this family only names the interests of a profile.
    m_interests = std::make_unique<InterestCatalog>(context.db);
    m_assets = std::make_unique<MediaAssetStore>(context.db);
    CreatorManagerResource::createSchema(context);
    CreatorSettingsResource::createSchema(context);
    CreatorApplicationResource::createSchema(context);
    CreatorHomepageResource::createSchema(context);
}

void MeModule::seed(ServerContext &context, const Json &world)
{
    // Without a document nothing is seeded, the creator resources at the end included.
    if (!world.is_object())
        return;
    for (const Json &profile : world.value("profiles", Json::array())) {
        std::optional<Account> account = context.accounts.byId(json::integer(profile, "user_id").value_or(0));
        // An entry whose user has no account is skipped; a missing "user_id" is looked up as 0.
        if (!account)
            continue;
        // The sample names only the district; the options supply the whole region object. A
        // district they don't know leaves "region" as it was.
        if (const std::optional<Json> region = m_options->regionOfDistrict(json::string(profile, "district_code").value_or(QString())))
            account->extra["region"] = *region;
        const QString occupation = json::string(profile, "occupation_code").value_or(QString());
        if (const std::optional<QString> occupationName = m_options->occupationName(occupation)) {
            // Code and name are stored as a pair, and only for a known code, so the profile can be
            // answered without another lookup.
            account->extra["occupation_code"] = json::utf8(occupation);
            account->extra["occupation_name"] = json::utf8(*occupationName);
        }
        context.accounts.update(*account);
    }
    // The account is read again here, so the region and occupation saved by the loop above are
    // carried along when the identity is added.
    for (const Json &creator : world.value("creators", Json::array())) {
        std::optional<Account> account = context.accounts.byId(json::integer(creator, "user_id").value_or(0));
        if (!account)
            continue;
        Json identity = Json::object();
        identity["status"] = "active";
        // A missing level is stored as null, while a missing intro falls back to the account's
        // bio.
        identity["level"] = creator.value("level", Json(nullptr));
        identity["display_name"] = json::utf8(account->nickname);
        identity["intro"] = creator.value("intro", json::utf8(account->bio));
        identity["version"] = 1;
        account->extra["creator"] = std::move(identity);
        context.accounts.update(*account);
    }
    CreatorManagerResource::seed(context, world.value("creator_managers", Json::array()));
    CreatorSettingsResource::seed(context, world.value("creator_settings", Json::array()));
    CreatorApplicationResource::seed(context, world.value("creator_applications", Json::array()));
}

namespace {

// The counters of the own profile's "statistics", read from the families' tables when a profile is answered.
void registerProfileCounters(ServerContext &context)
{
    Database &db = context.db;
    // Makes a counter from a query with the user id as its one parameter. The returned function
    // holds a reference to the database and the bare pointer to the text, so the text must be a
    // literal or live equally long.
    const auto count = [&db](const char *sql) {
        return [&db, sql](qint64 userId) { return db.scalar(0, sql, userId); };
    };
    UserCounters &counters = context.accounts.counters();
    counters.add(QStringLiteral("following_count"), count("SELECT COUNT(*) FROM creator_follows WHERE follower_id = ?"));
    // A user without a row in "creators" makes the inner select null, which COALESCE turns into 0.
    counters.add(QStringLiteral("followers_count"),
        count("SELECT COALESCE((SELECT follower_count FROM creators WHERE id = ?1), 0)"));
    // Counts likes over all posts of the author, whatever their status, unlike the post count
    // below, which takes published ones only.
    counters.add(QStringLiteral("likes_received_count"),
        count("SELECT COUNT(*) FROM post_likes JOIN posts ON posts.id = post_likes.post_id WHERE posts.author_id = ?"));
    counters.add(QStringLiteral("post_count"),
        count("SELECT COUNT(*) FROM posts WHERE author_id = ? AND status = 'published'"));
    counters.add(QStringLiteral("comment_count"),
        count("SELECT COUNT(*) FROM comments WHERE author_id = ? AND state = 'published'"));
    counters.add(QStringLiteral("joined_community_count"),
        count("SELECT COUNT(*) FROM community_members WHERE user_id = ?"));
    counters.add(QStringLiteral("joined_chat_group_count"),
        count("SELECT COUNT(*) FROM chat_group_members WHERE user_id = ?"));
    counters.add(QStringLiteral("favorites_count"), count("SELECT COUNT(*) FROM post_bookmarks WHERE user_id = ?"));
}

} // namespace

void MeModule::registerRoutes(ServerContext &context)
{
    // The names added here are the ones MeProfileJson reads back for "statistics", so a rename has
    // to be made in both places.
    registerProfileCounters(context);
    // The handlers keep references to the objects behind these pointers. The module must therefore
    // outlive the router's use of them, and createSchema must not run again afterwards, as it
    // would replace the objects.
    MeResource::registerRoutes(context, *m_interests);
    MeProfileResource::registerRoutes(context, *m_interests, *m_options, *m_assets);
    CoboIdResource::registerRoutes(context);
    CreatorManagerResource::registerRoutes(context);
    CreatorContentResource::registerRoutes(context);
    CreatorSettingsResource::registerRoutes(context, *m_interests);
    CreatorApplicationResource::registerRoutes(context, *m_interests, *m_assets);
    CreatorHomepageResource::registerRoutes(context, *m_assets);
    MediaImageResource::registerRoutes(context, *m_assets);
    MeSettingsResource::registerRoutes(context);
    ProfileOptionResource::registerRoutes(context, *m_options);
}
