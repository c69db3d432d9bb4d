#pragma once

#include "core/json.h"

#include <QHash>
#include <QString>

class ApiRequest;
class CreatorPresenter;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/home": the content of one home category: the category tabs, the banners, the category's operation cards,
// its featured creators and the latest posts of its creators. The parts that do not depend on the viewer are
// built once per category.
class HomeResource final {
public:
    HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts);

    void registerRoutes();

private:
    ApiReply home(ApiRequest &request);
    // Categories, banners and operations of a category; the sample world's home layout does not change while the
    // server runs.
    [[nodiscard]] const Json &layout(const QString &category);
    [[nodiscard]] Json banners(const char *kind, const QString &category) const;

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    PostPresenter &m_posts;
    QHash<QString, Json> m_layouts;
};
