/*
 * Creates and fills the tables for creators, their categories and their follows, then builds the
 * objects that answer the creator routes. The schema has to exist before seeding, and seeding ends
 * by deriving each follower count from the rows just written. Route registration builds the shared
 * presenters and the membership helper first and hands them by reference to the resources, which
 * the module then keeps alive.
 */
#include "api/creator/creator_module.h"

#include "api/community/community_membership.h"
#include "api/creator/creator_follow_resource.h"
#include "api/creator/creator_presenter.h"
#include "api/creator/creator_resource.h"
#include "api/creator/user_profile_resource.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"
#include "world/sample_pictures.h"

// Constructor and destructor are defined here because the unique_ptr members point to types the
// header only forward-declares; destroying them needs the complete types included above.
CreatorModule::CreatorModule() = default;
CreatorModule::~CreatorModule() = default;

// Every statement uses IF NOT EXISTS, so a second run leaves existing tables and rows alone. Lists
// and contacts are stored as JSON text whose defaults parse to an empty array or object.
void CreatorModule::createSchema(ServerContext &context)
{
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS creator_categories (code TEXT PRIMARY KEY, name TEXT NOT NULL,"
        " sort_order INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS creators (id INTEGER PRIMARY KEY, intro TEXT NOT NULL DEFAULT '',"
        " cover_path TEXT NOT NULL DEFAULT '', started_at INTEGER NOT NULL, featured INTEGER NOT NULL DEFAULT 0,"
        " hall_weight INTEGER NOT NULL DEFAULT 0, base_followers INTEGER NOT NULL DEFAULT 0,"
        " follower_count INTEGER NOT NULL DEFAULT 0, contacts TEXT NOT NULL DEFAULT '{}',"
        " main_interests TEXT NOT NULL DEFAULT '[]', categories TEXT NOT NULL DEFAULT '[]',"
        " pinned_post_ids TEXT NOT NULL DEFAULT '[]', entry_community_id INTEGER, chat_groups TEXT NOT NULL DEFAULT '[]',"
        " active_minutes_ago INTEGER);"
        "CREATE TABLE IF NOT EXISTS creator_follows (follower_id INTEGER NOT NULL, creator_id INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, PRIMARY KEY (follower_id, creator_id));"
        "CREATE INDEX IF NOT EXISTS creator_follows_by_creator ON creator_follows (creator_id);"
        "CREATE INDEX IF NOT EXISTS creator_follows_by_time ON creator_follows (follower_id, created_at DESC);");
}

// Uses plain INSERTs, so a repeated category code, creator id or follower/creator pair violates a
// primary key. A world that is not an object seeds nothing.
void CreatorModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    Database &db = context.db;
    const qint64 now = times::nowMs();
    qint64 order = 0;
    // The pre-incremented counter numbers categories 1, 2, 3 in document order.
    for (const Json &category : world.value("categories", Json::array()))
        db.run("INSERT INTO creator_categories (code, name, sort_order) VALUES (?, ?, ?)",
            json::string(category, "code").value_or(QString()), json::string(category, "name").value_or(QString()),
            ++order);
    for (const Json &creator : world.value("creators", Json::array())) {
        const qint64 id = json::integer(creator, "id").value_or(0);
        const Json cover = creator.value("cover", Json::object());
        const QString coverPath = samplePictures::scene(context.media, QStringLiteral("creator-cover-%1").arg(id),
            picturePainter::sceneNamed(json::string(cover, "scene").value_or(QString())), 1200, 480,
            json::string(cover, "caption").value_or(QString()));
        // follower_count is left at its default until the UPDATE below. Ages are turned into
        // absolute times: days_since_start 10 stores now minus 864,000,000 ms. The entry community
        // and the active minutes are passed as optionals, without a fallback value.
        db.run("INSERT INTO creators (id, intro, cover_path, started_at, featured, hall_weight, base_followers,"
               " contacts, main_interests, categories, pinned_post_ids, entry_community_id, chat_groups,"
               " active_minutes_ago) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            id, json::string(creator, "intro").value_or(QString()), coverPath,
            now - json::integer(creator, "days_since_start").value_or(365) * 24 * 3600 * 1000,
            json::boolean(creator, "featured").value_or(false), json::integer(creator, "hall_weight").value_or(0),
            json::integer(creator, "base_followers").value_or(0), creator.value("contacts", Json::object()),
            creator.value("main_interests", Json::array()), creator.value("categories", Json::array()),
            creator.value("pinned_posts", Json::array()), json::integer(creator, "entry_community"),
            creator.value("chat_groups", Json::array()), json::integer(creator, "active_minutes_ago"));
    }
    qint64 step = 0;
    // Follow times start 30 days back and move on one hour per entry, so the first is 29 days 23
    // hours old and entries later in the document count as newer.
    for (const Json &follow : world.value("follows", Json::array()))
        db.run("INSERT INTO creator_follows (follower_id, creator_id, created_at) VALUES (?, ?, ?)",
            json::integer(follow, "follower").value_or(0), json::integer(follow, "creator").value_or(0),
            now - 86400000LL * 30 + 3600000 * ++step);
    // Must come after both loops, since it counts the follow rows: a base of 1000 with 3 follows
    // gives 1003.
    db.run("UPDATE creators SET follower_count = base_followers"
           " + (SELECT COUNT(*) FROM creator_follows f WHERE f.creator_id = creators.id)");
}

void CreatorModule::registerRoutes(ServerContext &context)
{
    // The resources hold references to these three objects, so they are built first; the header
    // also declares them first, so they are destroyed last.
    m_creators = std::make_unique<CreatorPresenter>(context);
    m_posts = std::make_unique<PostPresenter>(context);
    m_membership = std::make_unique<CommunityMembership>(context);
    m_creatorResource = std::make_unique<CreatorResource>(context, *m_creators, *m_posts);
    m_followResource = std::make_unique<CreatorFollowResource>(context, *m_creators, *m_membership);
    m_profileResource = std::make_unique<UserProfileResource>(context, *m_creators, *m_posts);
    m_creatorResource->registerRoutes();
    m_followResource->registerRoutes();
    m_profileResource->registerRoutes();
}
