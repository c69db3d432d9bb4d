#pragma once

#include "core/json.h"
#include "store/database.h"

#include <QList>

#include <vector>

struct ServerContext;

// Comments as the post page reads them: the author, the one answered, the counts, the viewer's like and the
// presentation state; a deleted comment keeps its place without its text. Roots come with their first replies.
class CommentPresenter final {
public:
    explicit CommentPresenter(ServerContext &context);

    // The columns every comment read selects, over "comments c" with its authors joined.
    static const char *const kSelect;
    // How many replies a root comment brings along.
    static constexpr int kPreviewReplies = 2;

    // The rows (selected with kSelect) as comments, in their order, without replies.
    [[nodiscard]] Json present(const std::vector<SqlRow> &rows, qint64 viewerId) const;
    // The rows as root comments, each with its first replies and the cursor of the rest.
    [[nodiscard]] Json presentRoots(const std::vector<SqlRow> &rows, qint64 viewerId) const;
    // The visible comments of a post, as its comment count.
    [[nodiscard]] qint64 commentCount(qint64 postId) const;

private:
    ServerContext &m_context;
};
