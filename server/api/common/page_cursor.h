#pragma once

#include "core/json.h"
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

// Where a page sorted newest first goes on: whether a cursor was given, and the time and id it holds. The lists
// bind them as "(? = 0 OR time < ? OR (time = ? AND id < ?))" with given, at, at, id.
struct After {
    qint64 given = 0;
    qint64 at = 0;
    qint64 id = 0;
};
[[nodiscard]] After after(const QString &cursor);

// {"items","next_cursor","has_more"} of a page.
[[nodiscard]] Json pageOf(Json items, const IdPage &page);

// A page of rows fetched with limit + 1: ids in column 0; the cursor holds column 1 and the id of the last row.
[[nodiscard]] IdPage keysetPage(const std::vector<SqlRow> &rows, int limit);
// A page of rows fetched with limit + 1 at offset: ids in column 0; the cursor holds the next offset.
[[nodiscard]] IdPage offsetPage(const std::vector<SqlRow> &rows, qint64 offset, int limit);

} // namespace pageCursor
