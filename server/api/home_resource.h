#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QPair>
#include <QString>

class ApiRequest;
class CreatorPresenter;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/home": the content of one home category: the category tabs, the banners, the category's operation cards,
// its featured creators and the latest posts of its creators. The sections that do not depend on the viewer are
// built once per category, and a viewer's whole answer is kept until the next write to the database: the home is
// the most read answer of the platform.
class HomeResource final {
public:
    HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts);

    void registerRoutes();

private:
    ApiReply home(ApiRequest &request);
    // The serialized data of a viewer's home in a category.
    [[nodiscard]] QByteArray build(const QString &category, qint64 viewerId);
    // Categories, banners and operations of a category as the serialized members of the data object; the sample
    // world's home layout does not change while the server runs.
    [[nodiscard]] const QByteArray &layout(const QString &category);
    [[nodiscard]] Json banners(const char *kind, const QString &category) const;

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    PostPresenter &m_posts;
    QHash<QString, QByteArray> m_layouts;
    struct Answer {
        qint64 revision = -1;
        QByteArray data;
    };
    // By viewer and category: the serialized data and the database revision it was built at.
    QHash<QPair<qint64, QString>, Answer> m_answers;
};
