/*
 * Creates the community tables, fills them from the sample world and wires up the HTTP routes.
 * Seeding needs the schema in place; it writes each community with its owner's membership, adds
 * the members and recounts them at the end. Route registration builds the presenters and the
 * resources and keeps them in the module, since registered handlers go on using them.
 */
#include "api/community/community_module.h"

#include "api/community/community_membership.h"
#include "api/community/community_membership_resource.h"
#include "api/community/community_post_resource.h"
#include "api/community/community_presenter.h"
#include "api/community/community_resource.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "core/times.h"
#include "store/database.h"
#include "world/sample_pictures.h"

// Defaulted here because the header only forward-declares the classes behind its unique_ptr
// members, and destroying those needs the complete types included above.
CommunityModule::CommunityModule() = default;
CommunityModule::~CommunityModule() = default;

// The composite key of community_members gives a user at most one role per community. Every
// statement has IF NOT EXISTS, so existing tables and their rows stay as they are.
void CommunityModule::createSchema(ServerContext &context)
{
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS communities (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
        " description TEXT NOT NULL DEFAULT '', cover_path TEXT NOT NULL DEFAULT '', owner_id INTEGER NOT NULL,"
        " category TEXT, member_count INTEGER NOT NULL DEFAULT 0, post_count INTEGER NOT NULL DEFAULT 0,"
        " version INTEGER NOT NULL DEFAULT 1, created_at INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS communities_by_owner ON communities (owner_id);"
        "CREATE TABLE IF NOT EXISTS community_members (community_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
        " role TEXT NOT NULL, joined_at INTEGER NOT NULL, PRIMARY KEY (community_id, user_id));"
        "CREATE INDEX IF NOT EXISTS community_members_by_user ON community_members (user_id, joined_at DESC);"
        // Communities where only the owner posts; every other community lets its members post.
        "CREATE TABLE IF NOT EXISTS community_owner_only_posting (community_id INTEGER PRIMARY KEY);");
}

void CommunityModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    Database &db = context.db;
    const qint64 now = times::nowMs();
    for (const Json &community : world.value("communities", Json::array())) {
        const qint64 id = json::integer(community, "id").value_or(0);
        const qint64 owner = json::integer(community, "owner").value_or(0);
        const Json cover = community.value("cover", Json::object());
        const QString name = json::string(community, "name").value_or(QString());
        const QString coverPath = samplePictures::scene(context.media, QStringLiteral("community-%1").arg(id),
            picturePainter::sceneNamed(json::string(cover, "scene").value_or(QString())), 1200, 675, name);
        // Ages count back from one shared now: days_ago 2 gives now minus 172,800,000 ms, and a
        // missing value counts as 100 days.
        const qint64 created = now - json::integer(community, "days_ago").value_or(100) * 24 * 3600 * 1000;
        db.run("INSERT INTO communities (id, name, description, cover_path, owner_id, category, created_at)"
               " VALUES (?, ?, ?, ?, ?, ?, ?)",
            id, name, json::string(community, "description").value_or(QString()), coverPath, owner,
            json::string(community, "category"), created);
        db.run("INSERT INTO community_members (community_id, user_id, role, joined_at) VALUES (?, ?, 'owner', ?)", id,
            owner, created);
        if (!json::boolean(community, "members_post").value_or(true))
            db.run("INSERT OR IGNORE INTO community_owner_only_posting (community_id) VALUES (?)", id);
        // Members join an hour apart in list order: the first at created plus 3,600,000 ms, the
        // second at created plus 7,200,000 ms. OR IGNORE skips a repeated member, and also an
        // owner listed again, whose 'owner' row came first and keeps its role.
        qint64 order = 0;
        for (const Json &member : community.value("members", Json::array()))
            db.run("INSERT OR IGNORE INTO community_members (community_id, user_id, role, joined_at)"
                   " VALUES (?, ?, 'member', ?)",
                id, member.get<qint64>(), created + 3600 * 1000 * ++order);
    }
    // Counting the stored rows includes the owner and leaves out the duplicates ignored above.
    db.run("UPDATE communities SET member_count = (SELECT COUNT(*) FROM community_members m"
           " WHERE m.community_id = communities.id)");
}

void CommunityModule::registerRoutes(ServerContext &context)
{
    // The resources take these objects by reference, so they are built first and must live as
    // long. Run this once per module: a second run would destroy resources that registered
    // handlers still point to.
    m_presenter = std::make_unique<CommunityPresenter>(context);
    m_posts = std::make_unique<PostPresenter>(context);
    m_membership = std::make_unique<CommunityMembership>(context);
    m_communities = std::make_unique<CommunityResource>(context, *m_presenter);
    m_membershipResource = std::make_unique<CommunityMembershipResource>(context, *m_membership);
    m_postResource = std::make_unique<CommunityPostResource>(context, *m_posts);
    m_communities->registerRoutes();
    m_membershipResource->registerRoutes();
    m_postResource->registerRoutes();
}
