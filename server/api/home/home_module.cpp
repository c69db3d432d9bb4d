/*
 * Sets up the home page: its tables, its sample content and its routes. Categories get a table of
 * their own, while banners and operations share one and differ by kind. Seeding also obtains a
 * picture for each entry and stores its path. The presenters are created when routes are
 * registered, ahead of the resource that takes them.
 */
#include "api/home/home_module.h"

#include "api/creator/creator_presenter.h"
#include "api/home/hall_summary_resource.h"
#include "api/home/home_resource.h"
#include "api/post/post_presenter.h"
#include "core/server_context.h"
#include "store/database.h"
#include "world/sample_pictures.h"

HomeModule::HomeModule() = default;
HomeModule::~HomeModule() = default;

void HomeModule::createSchema(ServerContext &context)
{
    // The kind column holds "banner" or "operation", as seed writes it. Category, target, creator
    // and activity may be NULL, so an entry can do without them.
    context.db.exec(
        "CREATE TABLE IF NOT EXISTS home_categories (code TEXT PRIMARY KEY, name TEXT NOT NULL,"
        " sort_order INTEGER NOT NULL DEFAULT 0);"
        "CREATE TABLE IF NOT EXISTS home_banners (id INTEGER PRIMARY KEY, kind TEXT NOT NULL, category TEXT,"
        " title TEXT NOT NULL, cover_path TEXT NOT NULL DEFAULT '', target_type TEXT, target_value TEXT,"
        " creator_id INTEGER, activity_id INTEGER, sort_order INTEGER NOT NULL DEFAULT 0);");
}

void HomeModule::seed(ServerContext &context, const Json &world)
{
    if (!world.is_object())
        return;
    Database &db = context.db;
    qint64 order = 0;
    // The counter is raised before use, so the first category gets 1 and the order in the sample
    // world becomes the order on the page.
    for (const Json &category : world.value("categories", Json::array()))
        db.run("INSERT INTO home_categories (code, name, sort_order) VALUES (?, ?, ?)",
            json::string(category, "code").value_or(QString()), json::string(category, "name").value_or(QString()),
            ++order);
    // Numbering restarts for each list, so both begin at 1. The ids do not restart: they are the
    // primary key of the shared table, so an id must be unique across banners and operations
    // together.
    for (const char *kind : {"banners", "operations"}) {
        order = 0;
        for (const Json &banner : world.value(kind, Json::array())) {
            const qint64 id = json::integer(banner, "id").value_or(0);
            const Json cover = banner.value("cover", Json::object());
            const QString title = json::string(banner, "title").value_or(QString());
            const bool wide = QLatin1String(kind) == QLatin1String("banners");
            // The picture is named after the entry's id, such as "home-7". Banners ask for 1200 by
            // 500 and operations for 640 by 360. A caption given in the data wins; otherwise an
            // operation uses its title and a banner passes an empty one.
            const QString coverPath = samplePictures::scene(context.media, QStringLiteral("home-%1").arg(id),
                picturePainter::sceneNamed(json::string(cover, "scene").value_or(QString())), wide ? 1200 : 640,
                // The client writes a banner's title over its lower left corner: a banner's picture carries no caption.
                wide ? 500 : 360, json::string(cover, "caption").value_or(wide ? QString() : title));
            db.run("INSERT INTO home_banners (id, kind, category, title, cover_path, target_type, target_value, creator_id,"
                   " activity_id, sort_order) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                id, wide ? QStringLiteral("banner") : QStringLiteral("operation"), json::string(banner, "category"), title,
                coverPath, json::string(banner, "target_type"), json::string(banner, "target_value"),
                json::integer(banner, "creator_id"), json::integer(banner, "activity_id"), ++order);
        }
    }
}

void HomeModule::registerRoutes(ServerContext &context)
{
    // HomeResource is handed both presenters by dereferencing these members, so they must exist
    // before it is built. The hall summary needs only the context. Its route handler captures the
    // resource itself, so that object has to remain a member after this method returns.
    m_creators = std::make_unique<CreatorPresenter>(context);
    m_posts = std::make_unique<PostPresenter>(context);
    m_home = std::make_unique<HomeResource>(context, *m_creators, *m_posts);
    m_hall = std::make_unique<HallSummaryResource>(context);
    m_home->registerRoutes();
    m_hall->registerRoutes();
}
