/*
 * Answers GET /home from two caches: a serialized body per category, built for nobody and cut open
 * at the viewer flags, and a finished body per viewer and category. A request goes from home() to
 * data(), which takes the category's pieces from shared() and has build() put true or false into
 * the gaps. Both caches are compared with table revisions on every request, so writers need not
 * tell this class about a change. The layout members are kept apart and carry no revision.
 * shared() must come first, because it rejects an unknown category before anything is stored for
 * it.
 */
#include "api/home/home_resource.h"

#include "api/creator/creator_presenter.h"
#include "api/post/post_listing.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "http/api_error.h"
#include "http/api_router.h"
#include "store/database.h"

#include <QSet>

#include <initializer_list>

namespace {

// The category used when a request names none. It needs no row in home_categories, and it selects
// the featured creators and applies no category filter to the posts.
const QString kRecommend = QStringLiteral("recommend");
constexpr int kFeaturedCreators = 8;
constexpr int kNewCreatorPosts = 10;
// Bounds m_shared and m_answers separately. A new key that arrives at a full cache empties that
// whole cache; there is no eviction by age.
constexpr qsizetype kCachedAnswers = 1024;

// The tables the shared answer reads (through the listing and both presenters), and those of the viewer's flags.
// A table read by either and missing here would leave an answer stale: the home tests compare against fresh builds.
const std::initializer_list<const char *> kSharedTables = {"home_categories", "home_banners", "creators", "users",
    "posts", "communities", "post_assets", "post_topics", "content_topics", "creator_categories"};
const std::initializer_list<const char *> kViewerTables = {"post_likes", "post_bookmarks", "creator_follows"};

} // namespace

HomeResource::HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts)
    : m_context(context)
    , m_creators(creators)
    , m_posts(posts)
{
}

// The handler captures this, so the resource must outlive the router's use of the route.
void HomeResource::registerRoutes()
{
    m_context.router.add("GET", v1(QStringLiteral("/home")), [this](ApiRequest &request) { return home(request); },
        {RouteAccess::OptionalUser});
}

// category is bound twice: once for the test that can switch the filter off, once for the
// comparison. Nullable columns are written as explicit JSON nulls, so each banner has the same
// members.
Json HomeResource::banners(const char *kind, const QString &category) const
{
    Json items = Json::array();
    for (const SqlRow &row : m_context.db.rows(
             "SELECT id, title, cover_path, target_type, target_value, creator_id, activity_id FROM home_banners"
             " WHERE kind = ? AND (? = '' OR category = ?) ORDER BY sort_order, id",
             kind, category, category)) {
        Json banner = Json::object();
        banner["id"] = row.integer("id");
        banner["title"] = json::utf8(row.text("title"));
        banner["cover_url"] = json::utf8(m_context.absoluteUrl(row.text("cover_path")));
        banner["target_type"] = row.isNull("target_type") ? Json(nullptr) : Json(json::utf8(row.text("target_type")));
        banner["target_value"] = row.isNull("target_value") ? Json(nullptr) : Json(json::utf8(row.text("target_value")));
        banner["creator_id"] = row.isNull("creator_id") ? Json(nullptr) : Json(row.integer("creator_id"));
        banner["activity_id"] = row.isNull("activity_id") ? Json(nullptr) : Json(row.integer("activity_id"));
        items.push_back(std::move(banner));
    }
    return items;
}

// Reached only after shared() has accepted the category, so unknown names do not fill m_layouts.
// An entry has no revision and stays as long as the object does.
const QByteArray &HomeResource::layout(const QString &category)
{
    const auto cached = m_layouts.constFind(category);
    if (cached != m_layouts.constEnd())
        return *cached;
    Json layout = Json::object();
    Json categories = Json::array();
    for (const SqlRow &row : m_context.db.rows("SELECT code, name FROM home_categories ORDER BY sort_order, code")) {
        Json item = Json::object();
        item["code"] = json::utf8(row.text("code"));
        item["name"] = json::utf8(row.text("name"));
        categories.push_back(std::move(item));
    }
    layout["categories"] = std::move(categories);
    layout["banners"] = banners("banner", QString());
    layout["category_operations"] = banners("operation", category);
    // For example, {"a":1} has 7 bytes, and mid(1, 5) leaves "a":1, ready to be followed by a
    // comma and more members.
    const QByteArray text = json::bytes(layout);
    // Without the braces: the viewer's members follow.
    return *m_layouts.insert(category, text.mid(1, text.size() - 2));
}

ApiReply HomeResource::home(ApiRequest &request)
{
    QString category = request.query(QStringLiteral("category")).value_or(QString()).trimmed();
    if (category.isEmpty())
        category = kRecommend;
    const QByteArray body = data(category, request.userId());
    // The envelope of ApiReply::ok around data that is already serialized.
    ApiReply reply;
    // The trace id is new for each reply, which is why the envelope stays outside the cached data.
    reply.body = R"({"code":0,"message":"ok","data":)" + body + R"(,"trace_id":")" + nextTraceId().toLatin1() + "\"}";
    return reply;
}

// An answer is reused only if both of its revisions still match. The viewer revision covers whole
// tables, so a like by one user also makes the answers of other signed-in viewers rebuild.
QByteArray HomeResource::data(const QString &category, qint64 viewerId)
{
    const Shared &common = shared(category);
    // Nobody's answer has no likes or follows in it, so a fixed 0 keeps writes to those tables
    // from discarding it.
    const qint64 viewerRevision = viewerId > 0 ? m_context.db.revisionOf(kViewerTables) : 0;
    const QPair<qint64, QString> key{viewerId, category};
    auto cached = m_answers.find(key);
    if (cached == m_answers.end() || cached->sharedRevision != common.revision || cached->viewerRevision != viewerRevision) {
        // Replacing a stale entry does not grow the hash, so only a new key may trigger the
        // clearing. It invalidates the iterator, which the insert below sets again.
        if (cached == m_answers.end() && m_answers.size() >= kCachedAnswers)
            m_answers.clear();
        cached = m_answers.insert(key, {common.revision, viewerRevision, build(common, viewerId)});
    }
    return cached->data;
}

const HomeResource::Shared &HomeResource::shared(const QString &category)
{
    Database &db = m_context.db;
    // Read before the queries: a write that came in between would leave the answer marked with the
    // older revision, and the next call would rebuild it.
    const qint64 revision = db.revisionOf(kSharedTables);
    auto cached = m_shared.find(category);
    if (cached != m_shared.end() && cached->revision == revision)
        return *cached;
    if (category != kRecommend && db.scalar(0, "SELECT COUNT(*) FROM home_categories WHERE code = ?", category) == 0)
        throw ApiError::notFound(QStringLiteral("分类不存在或已下线"));
    const bool all = category == kRecommend;

    QList<qint64> creatorIds;
    // The flag bound twice picks one branch: 1 takes featured creators, 0 those whose
    // main_interests array holds the category. EXISTS yields a creator once even if the array
    // repeats a value. The id settles ties, so with equal weight and followers creator 3 comes
    // before creator 5.
    for (const SqlRow &row : db.rows("SELECT c.id FROM creators c WHERE (? = 1 AND c.featured = 1) OR (? = 0 AND EXISTS"
                                     " (SELECT 1 FROM json_each(c.main_interests) j WHERE j.value = ?))"
                                     " ORDER BY c.hall_weight DESC, c.follower_count DESC, c.id LIMIT ?",
             qint64(all ? 1 : 0), qint64(all ? 1 : 0), category, qint64(kFeaturedCreators)))
        creatorIds.append(row.integer(0));
    const IdPage posts = all
        ? postListing::newest(db, "p.creator_id IS NOT NULL", QString(), kNewCreatorPosts)
        : postListing::newest(db, "p.creator_id IS NOT NULL AND p.category = ?", QString(), kNewCreatorPosts, category);

    // Presented for nobody, every flag false; serialized member by member as dump() writes the whole, with each
    // flag left open.
    Shared answer;
    answer.revision = revision;
    // The first segment must exist before literal() runs, as it appends to the last one. Each
    // flag() then opens another segment, which keeps segments one longer than flags.
    answer.segments.append('{' + layout(category) + R"(,"featured_creators":[)");
    const auto literal = [&answer](const QByteArray &text) { answer.segments.last() += text; };
    const auto flag = [&answer](FlagKind kind, qint64 id) {
        answer.flags.append({kind, id});
        answer.segments.append(QByteArray());
    };
    // Dumping the name as JSON gives it its quotes and escapes.
    const auto key = [](const std::string &name) -> QByteArray {
        return QByteArray::fromStdString(Json(name).dump()) + ':';
    };
    bool firstItem = true;
    // A creator {"id":7,"is_following":false,"name":"A"} adds {"id":7,"is_following": to the open
    // segment, then the flag Following 7, and starts the next segment with ,"name":"A"}.
    for (const Json &creator : m_creators.present(creatorIds, 0)) {
        const qint64 id = creator["id"].get<qint64>();
        answer.creatorIds.append(id);
        literal(firstItem ? "{" : ",{");
        firstItem = false;
        bool firstMember = true;
        for (auto member = creator.begin(); member != creator.end(); ++member) {
            literal((firstMember ? QByteArray() : QByteArrayLiteral(",")) + key(member.key()));
            firstMember = false;
            if (member.key() == "is_following")
                flag(FlagKind::Following, id);
            else if (member.key() == "is_self")
                flag(FlagKind::Self, id);
            else
                literal(json::bytes(member.value()));
        }
        literal("}");
    }
    literal(R"(],"new_creator_posts":[)");
    firstItem = true;
    for (const Json &post : m_posts.present(posts.ids, 0)) {
        const qint64 id = post["id"].get<qint64>();
        const Json &creator = post["creator_id"];
        answer.postIds.append(id);
        // Authors join the featured creators in one list, so a single lookup covers the follow
        // flags of both sections. Repeated ids do no harm, since the result is a set.
        if (creator.is_number_integer())
            answer.creatorIds.append(creator.get<qint64>());
        literal(firstItem ? "{" : ",{");
        firstItem = false;
        bool firstMember = true;
        for (auto member = post.begin(); member != post.end(); ++member) {
            literal((firstMember ? QByteArray() : QByteArrayLiteral(",")) + key(member.key()));
            firstMember = false;
            if (member.key() == "viewer" && member.value().is_object()) {
                literal("{");
                bool firstFlag = true;
                for (auto own = member.value().begin(); own != member.value().end(); ++own) {
                    literal((firstFlag ? QByteArray() : QByteArrayLiteral(",")) + key(own.key()));
                    firstFlag = false;
                    if (own.key() == "is_liked")
                        flag(FlagKind::Liked, id);
                    else if (own.key() == "is_bookmarked")
                        flag(FlagKind::Bookmarked, id);
                    else
                        literal(json::bytes(own.value()));
                }
                literal("}");
            } else if (member.key() == "is_following" && creator.is_number_integer()) {
                // A post whose creator_id is not an integer has nobody to look up; its value is
                // copied below as presented.
                flag(FlagKind::Following, creator.get<qint64>());
            } else {
                literal(json::bytes(member.value()));
            }
        }
        literal("}");
    }
    literal(R"(],"comment_presentation":"v2"})");
    if (cached == m_shared.end() && m_shared.size() >= kCachedAnswers)
        m_shared.clear();
    return *m_shared.insert(category, std::move(answer));
}

// For viewer 0 the three sets stay empty and no query runs, so the like, bookmark and follow flags
// all come out false.
QByteArray HomeResource::build(const Shared &shared, qint64 viewerId)
{
    QSet<qint64> liked;
    QSet<qint64> bookmarked;
    QSet<qint64> followed;
    if (viewerId > 0) {
        // The presenters' viewer queries, for the ids shown.
        const QString postList = PostPresenter::idList(shared.postIds);
        PostPresenter::ViewerMarks marks = m_posts.viewerMarks(viewerId, postList);
        liked = std::move(marks.liked);
        bookmarked = std::move(marks.bookmarked);
        followed = m_creators.followedBy(viewerId, PostPresenter::idList(shared.creatorIds));
    }
    qsizetype size = 0;
    // 5 is the length of "false", the longer of the two words. Segments of 40, 12 and 9 bytes
    // reserve 76, while their two flags need at most 71.
    for (const QByteArray &segment : shared.segments)
        size += segment.size() + 5;
    QByteArray data;
    data.reserve(size);
    for (qsizetype i = 0; i < shared.flags.size(); ++i) {
        data += shared.segments.at(i);
        const Flag &flag = shared.flags.at(i);
        bool set = false;
        switch (flag.kind) {
        case FlagKind::Liked:
            set = liked.contains(flag.id);
            break;
        case FlagKind::Bookmarked:
            set = bookmarked.contains(flag.id);
            break;
        case FlagKind::Following:
            set = followed.contains(flag.id);
            break;
        case FlagKind::Self:
            set = flag.id == viewerId;
            break;
        }
        data += set ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    }
    // The loop writes a segment before each flag, so the one after the last flag remains.
    data += shared.segments.last();
    return data;
}
