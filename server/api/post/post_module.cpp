/*
 * Sets up what posts need on the server: the tables, the sample posts and the routes.
 * createSchema() must have run before seed(), which fills the tables from the sample world and
 * then derives the like and community counters from the rows written. registerRoutes() builds the
 * shared presenter, writer and watermark policy first, then the resources that borrow them, and
 * the module owns them all.
 */
#include "api/post/post_module.h"

#include "api/post/content_topic_resource.h"
#include "api/post/post_image_resource.h"
#include "api/post/post_media_resource.h"
#include "api/post/post_presenter.h"
#include "api/post/post_publication_resource.h"
#include "api/post/post_reaction_resource.h"
#include "api/post/post_resource.h"
#include "api/post/post_watermark_resource.h"
#include "api/post/post_writer.h"
#include "api/post/watermark_policy.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"
#include "world/sample_pictures.h"

#include <QSize>

namespace {

// Pixel size of a sample picture. An absent or unknown shape falls through to landscape, 960 by
// 720.
QSize pictureSize(const QString &shape)
{
    if (shape == QLatin1String("portrait"))
        return {720, 960};
    if (shape == QLatin1String("square"))
        return {900, 900};
    return {960, 720};
}

} // namespace

// Constructor and destructor are defaulted here, where the includes make the types owned through
// std::unique_ptr complete, as deleting them requires.
PostModule::PostModule() = default;
PostModule::~PostModule() = default;

// Can run on each start, since existing tables and indexes are left alone. For the same reason a
// column added to a statement here does not reach a table that already exists.
void PostModule::createSchema(ServerContext &context)
{
    // The primary keys carry rules: one like, one bookmark and one view row per user and post, one
    // watermark row per user, and one picture per position of a post. AUTOINCREMENT keeps the id
    // of a removed post from being given out again. No foreign keys are declared, so removing a
    // post does not remove its rows elsewhere. posts_by_time matches the filter and order of
    // postListing::newest(), with id as the tie-breaker.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS content_topics (id INTEGER PRIMARY KEY, name TEXT NOT NULL,"
        " sort_order INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS posts (id INTEGER PRIMARY KEY AUTOINCREMENT, author_id INTEGER NOT NULL,"
        " post_type TEXT NOT NULL, creator_id INTEGER, community_id INTEGER, activity_id INTEGER, category TEXT,"
        " title TEXT NOT NULL DEFAULT '', content TEXT NOT NULL, location_text TEXT,"
        " show_location INTEGER NOT NULL DEFAULT 0, status TEXT NOT NULL DEFAULT 'published',"
        " is_featured INTEGER NOT NULL DEFAULT 0, view_count INTEGER NOT NULL DEFAULT 0,"
        " like_count INTEGER NOT NULL DEFAULT 0, comment_count INTEGER NOT NULL DEFAULT 0,"
        " published_at INTEGER NOT NULL, created_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS posts_by_time ON posts (status, published_at DESC, id DESC);"
        "CREATE INDEX IF NOT EXISTS posts_by_author ON posts (author_id, published_at DESC);"
        "CREATE INDEX IF NOT EXISTS posts_by_creator ON posts (creator_id, published_at DESC);"
        "CREATE INDEX IF NOT EXISTS posts_by_community ON posts (community_id, published_at DESC);"
        "CREATE INDEX IF NOT EXISTS posts_by_activity ON posts (activity_id, author_id);"
        "CREATE TABLE IF NOT EXISTS post_assets (post_id INTEGER NOT NULL, position INTEGER NOT NULL,"
        " asset_id TEXT NOT NULL, path TEXT NOT NULL, width INTEGER NOT NULL DEFAULT 0,"
        " height INTEGER NOT NULL DEFAULT 0, PRIMARY KEY (post_id, position));"
        "CREATE TABLE IF NOT EXISTS post_topics (post_id INTEGER NOT NULL, topic_id INTEGER NOT NULL,"
        " position INTEGER NOT NULL, PRIMARY KEY (post_id, topic_id));"
        "CREATE TABLE IF NOT EXISTS post_likes (post_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
        " created_at INTEGER NOT NULL, PRIMARY KEY (post_id, user_id));"
        "CREATE INDEX IF NOT EXISTS post_likes_by_user ON post_likes (user_id, post_id);"
        "CREATE TABLE IF NOT EXISTS post_bookmarks (post_id INTEGER NOT NULL, user_id INTEGER NOT NULL, group_id TEXT,"
        " created_at INTEGER NOT NULL, PRIMARY KEY (user_id, post_id));"
        "CREATE INDEX IF NOT EXISTS post_bookmarks_by_time ON post_bookmarks (user_id, created_at DESC, post_id DESC);"
        "CREATE TABLE IF NOT EXISTS post_views (post_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
        " last_at INTEGER NOT NULL, PRIMARY KEY (post_id, user_id));"
        "CREATE TABLE IF NOT EXISTS post_watermarks (user_id INTEGER PRIMARY KEY, enabled INTEGER NOT NULL,"
        " scopes TEXT NOT NULL, version INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS post_publications (id TEXT PRIMARY KEY, owner_id INTEGER NOT NULL,"
        " post_type TEXT NOT NULL, community_id INTEGER, policy_token TEXT NOT NULL, pictures TEXT NOT NULL,"
        " state TEXT NOT NULL, post_id INTEGER, created_at INTEGER NOT NULL);");
}

// Writes the sample world with the ids it names, through plain inserts, so it expects empty
// tables: a second run would meet its own primary keys. The creators must be filled before,
// because each post looks its author up there, and the communities too, because their post_count
// is set at the end.
void PostModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    Database &db = context.db;
    for (const Json &topic : world.value("topics", Json::array()))
        db.run("INSERT INTO content_topics (id, name, sort_order) VALUES (?, ?, ?)", json::integer(topic, "id").value_or(0),
            json::string(topic, "name").value_or(QString()), json::integer(topic, "sort_order").value_or(0));

    // Taken once, so the ages of all sample posts are measured from the same moment.
    const qint64 now = times::nowMs();
    for (const Json &post : world.value("posts", Json::array())) {
        const qint64 id = json::integer(post, "id").value_or(0);
        const qint64 author = json::integer(post, "author").value_or(0);
        // Decides creator_id below: an author found among the creators gets their own id there,
        // anyone else null. The post type does not depend on it.
        const bool creator = db.scalar(0, "SELECT COUNT(*) FROM creators WHERE id = ?", author) > 0;
        // The sample world gives ages, not dates, so it looks fresh whenever it is seeded. An age
        // of 2.5 hours becomes 9,000,000 ms before now; without one the post is an hour old.
        const qint64 published = now - qint64(post.value("hours_ago", 1.0) * 3600 * 1000);
        const std::optional<QString> location = json::string(post, "location");
        // The status is left to its default, published. A location is shown exactly when the
        // sample names one, and created_at equals published_at.
        db.run("INSERT INTO posts (id, author_id, post_type, creator_id, community_id, activity_id, category, title, content,"
               " location_text, show_location, is_featured, view_count, published_at, created_at)"
               " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            id, author, json::string(post, "type").value_or(QStringLiteral("creator")),
            creator ? std::optional<qint64>(author) : std::nullopt, json::integer(post, "community"),
            json::integer(post, "activity"), json::string(post, "category"), json::string(post, "title").value_or(QString()),
            json::string(post, "content").value_or(QString()), location, location.has_value(),
            json::boolean(post, "featured").value_or(false), json::integer(post, "views").value_or(0), published, published);
        qint64 position = 0;
        for (const Json &picture : post.value("pictures", Json::array())) {
            const QSize size = pictureSize(json::string(picture, "shape").value_or(QString()));
            // Post 7 gets the keys post-7-0, post-7-1 and so on, and the asset ids seed_post-7-0
            // onwards, so the names depend only on the post and the picture's place.
            const QString key = QStringLiteral("post-%1-%2").arg(id).arg(position);
            const QString path = samplePictures::scene(context.media, key,
                picturePainter::sceneNamed(json::string(picture, "scene").value_or(QString())), size.width(), size.height(),
                json::string(picture, "caption").value_or(QString()));
            db.run("INSERT INTO post_assets (post_id, position, asset_id, path, width, height) VALUES (?, ?, ?, ?, ?, ?)",
                id, position, QStringLiteral("seed_%1").arg(key), path, size.width(), size.height());
            ++position;
        }
        // Starts again from 0, as topics are numbered apart from pictures, in the order the sample
        // lists them.
        position = 0;
        for (const Json &topic : post.value("topics", Json::array()))
            db.run("INSERT INTO post_topics (post_id, topic_id, position) VALUES (?, ?, ?)", id, topic.get<qint64>(),
                position++);
        // Runs on from the likes into the bookmarks, one minute a step. With two likes and one
        // bookmark, they fall 1, 2 and 3 minutes after publication, so that no two of them share a
        // time.
        qint64 offset = 0;
        for (const Json &user : post.value("likes", Json::array()))
            db.run("INSERT INTO post_likes (post_id, user_id, created_at) VALUES (?, ?, ?)", id, user.get<qint64>(),
                published + 60000 * ++offset);
        for (const Json &user : post.value("bookmarks", Json::array()))
            db.run("INSERT INTO post_bookmarks (post_id, user_id, created_at) VALUES (?, ?, ?)", id, user.get<qint64>(),
                published + 60000 * ++offset);
    }
    // Counted from the rows just written, so the stored counter agrees with post_likes from the
    // start. This has to follow the loop above.
    db.run("UPDATE posts SET like_count = (SELECT COUNT(*) FROM post_likes l WHERE l.post_id = posts.id)");
    // Counts published posts only, and gives 0 to a community without any.
    db.run("UPDATE communities SET post_count = (SELECT COUNT(*) FROM posts p WHERE p.community_id = communities.id"
           " AND p.status = 'published')");
    // A seeded policy starts at version 1; a user listed twice would clash on the primary key.
    for (const Json &policy : world.value("watermarks", Json::array()))
        db.run("INSERT INTO post_watermarks (user_id, enabled, scopes, version) VALUES (?, ?, ?, 1)",
            json::integer(policy, "user").value_or(0), json::boolean(policy, "enabled").value_or(false),
            policy.value("scopes", Json::array()));
}

// To be called once. The resources must live as long as the router, because the handlers they
// register capture their this pointer; building them again would destroy objects that registered
// handlers still point to.
void PostModule::registerRoutes(ServerContext &context)
{
    // These three come first, because the resources below receive them by reference and share
    // them: the presenter serves posts, media and publications, the writer posts and publications,
    // the policy watermarks and publications.
    m_presenter = std::make_unique<PostPresenter>(context);
    m_writer = std::make_unique<PostWriter>(context);
    m_policy = std::make_unique<WatermarkPolicy>(context);
    m_posts = std::make_unique<PostResource>(context, *m_presenter, *m_writer);
    m_reactions = std::make_unique<PostReactionResource>(context);
    m_media = std::make_unique<PostMediaResource>(context, *m_presenter);
    m_images = std::make_unique<PostImageResource>(context);
    m_watermark = std::make_unique<PostWatermarkResource>(context, *m_policy);
    m_publications = std::make_unique<PostPublicationResource>(context, *m_presenter, *m_writer, *m_policy);
    m_topics = std::make_unique<ContentTopicResource>(context);
    m_posts->registerRoutes();
    m_reactions->registerRoutes();
    m_media->registerRoutes();
    m_images->registerRoutes();
    m_watermark->registerRoutes();
    m_publications->registerRoutes();
    m_topics->registerRoutes();
}
