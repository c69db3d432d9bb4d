#pragma once

#include "core/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

struct IdPage;
struct ServerContext;

// Posts as every list and detail answers them: the author, the pictures, the topics, the community, the counts
// and what the viewer did (liked, bookmarked, follows the creator). A page of posts costs a fixed handful of
// queries, however long it is.
class PostPresenter final {
public:
    explicit PostPresenter(ServerContext &context);

    // The published posts among ids, in the order of ids; the others are left out.
    [[nodiscard]] Json present(const QList<qint64> &ids, qint64 viewerId) const;
    [[nodiscard]] std::optional<Json> presentOne(qint64 id, qint64 viewerId) const;
    // {"items","next_cursor","has_more","comment_presentation"} of a page of ids.
    [[nodiscard]] Json page(const IdPage &page, qint64 viewerId) const;
    // The author object of posts and comments.
    [[nodiscard]] Json author(qint64 userId, const QString &nickname, const QString &avatarPath) const;
    [[nodiscard]] std::string url(const QString &path) const;
    // Of the posts of postList (an idList text), the ones the viewer liked and the ones the viewer bookmarked.
    struct ViewerMarks {
        QSet<qint64> liked;
        QSet<qint64> bookmarked;
    };
    [[nodiscard]] ViewerMarks viewerMarks(qint64 viewerId, const QString &postList) const;

    // ids as a JSON array text, for "IN (SELECT value FROM json_each(?))".
    [[nodiscard]] static QString idList(const QList<qint64> &ids);
    // The first characters of a text on one line, for lists.
    [[nodiscard]] static QString preview(const QString &content, int length = 80);

private:
    ServerContext &m_context;
};
