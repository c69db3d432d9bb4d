#pragma once

#include "store/database.h"

#include <QList>
#include <QString>

#include <vector>

// One page of ids (posts, creators, communities), before they are turned into records.
struct IdPage final {
    QList<qint64> ids;
    QString nextCursor;
    bool hasMore = false;
};

// The opaque "next_cursor" of the content lists: the sort keys of the last item handed out, as URL-safe base64,
// so a page goes on after that item whatever was published meanwhile.
namespace pageCursor {

[[nodiscard]] QString encode(const QList<qint64> &keys);
// The keys of a cursor, exactly `count` of them; empty for an empty cursor (the first page). A cursor that is not
// one of ours is a 400 "分页游标无效".
[[nodiscard]] QList<qint64> decode(const QString &cursor, int count);

// A page of rows fetched with limit + 1: ids in column 0; the cursor holds column 1 and the id of the last row.
[[nodiscard]] IdPage keysetPage(const std::vector<SqlRow> &rows, int limit);
// A page of rows fetched with limit + 1 at offset: ids in column 0; the cursor holds the next offset.
[[nodiscard]] IdPage offsetPage(const std::vector<SqlRow> &rows, qint64 offset, int limit);

} // namespace pageCursor
