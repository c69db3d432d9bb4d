#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

class ApiRequest;
class CreatorPresenter;
class PostPresenter;
struct ApiReply;
struct ServerContext;

// "/home": the content of one home category: the category tabs, the banners, the category's operation cards,
// its featured creators and the latest posts of its creators. The home is the most read answer of the platform,
// and likes, follows and bookmarks keep changing under it: what does not depend on the viewer is built once per
// category and kept until a row of a table it reads changes; each viewer's answer is that with the viewer's
// likes, bookmarks and follows laid over it, kept until either changes. Both are exactly what a build from
// scratch would give.
class HomeResource final {
public:
    HomeResource(ServerContext &context, CreatorPresenter &creators, PostPresenter &posts);

    void registerRoutes();

    // The serialized data of a viewer's home in a category (0: nobody signed in), from the caches when they are
    // current. Throws ApiError for an unknown category.
    [[nodiscard]] QByteArray data(const QString &category, qint64 viewerId);

private:
    // A viewer's flag in the serialized answer: whether the viewer likes or bookmarked a post, follows a creator or
    // is that creator.
    enum class FlagKind { Liked, Bookmarked, Following, Self };
    struct Flag {
        FlagKind kind;
        qint64 id;
    };
    // What every viewer's home of a category shares: the serialized answer with the viewer's flags left open,
    // segments[0] flags[0] segments[1] ... flags[n - 1] segments[n], and the ids the flags ask about.
    struct Shared {
        qint64 revision = -1;
        QList<QByteArray> segments;
        QList<Flag> flags;
        QList<qint64> postIds;
        QList<qint64> creatorIds;
    };
    struct Answer {
        qint64 sharedRevision = -1;
        qint64 viewerRevision = -1;
        QByteArray data;
    };

    ApiReply home(ApiRequest &request);
    [[nodiscard]] const Shared &shared(const QString &category);
    // The shared answer with the viewer's own flags filled in.
    [[nodiscard]] QByteArray build(const Shared &shared, qint64 viewerId);
    // Categories, banners and operations of a category as the serialized members of the data object; the sample
    // world's home layout does not change while the server runs.
    [[nodiscard]] const QByteArray &layout(const QString &category);
    [[nodiscard]] Json banners(const char *kind, const QString &category) const;

    ServerContext &m_context;
    CreatorPresenter &m_creators;
    PostPresenter &m_posts;
    QHash<QString, QByteArray> m_layouts;
    QHash<QString, Shared> m_shared;
    // By viewer and category: the serialized data and the two revisions it was built at.
    QHash<QPair<qint64, QString>, Answer> m_answers;
};
