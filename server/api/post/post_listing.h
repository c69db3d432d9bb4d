#pragma once

#include "api/common/page_cursor.h"
#include "store/database.h"

#include <QByteArray>
#include <QString>

// The post lists of the feeds, creators, communities and users: published posts under a filter, newest first or
// ranked, one page at a time. A filter is constant SQL over the posts table "p" written here in the server; what
// a request names only reaches it through the bound args.
namespace postListing {

// Newest first (published_at, then id, both descending); the cursor holds the last post's time and id.
template<class... Args>
[[nodiscard]] IdPage newest(Database &db, const char *filter, const QString &cursor, int limit, const Args &...args)
{
    const pageCursor::After after = pageCursor::after(cursor);
    const QByteArray sql = QByteArray("SELECT p.id, p.published_at FROM posts p WHERE p.status = 'published' AND (")
        + filter
        + ") AND (? = 0 OR p.published_at < ? OR (p.published_at = ? AND p.id < ?))"
          " ORDER BY p.published_at DESC, p.id DESC LIMIT ?";
    return pageCursor::keysetPage(
        db.rows(sql.constData(), args..., after.given, after.at, after.at, after.id, qint64(limit) + 1), limit);
}

// Ranked by a constant ORDER BY (hot, featured ...); the cursor holds the offset of the next page.
template<class... Args>
[[nodiscard]] IdPage ranked(Database &db, const char *filter, const char *orderBy, const QString &cursor, int limit,
    const Args &...args)
{
    const QList<qint64> after = pageCursor::decode(cursor, 1);
    const qint64 offset = after.isEmpty() ? 0 : after.at(0);
    const QByteArray sql = QByteArray("SELECT p.id FROM posts p WHERE p.status = 'published' AND (") + filter
        + ") ORDER BY " + orderBy + " LIMIT ? OFFSET ?";
    return pageCursor::offsetPage(db.rows(sql.constData(), args..., qint64(limit) + 1, offset), offset, limit);
}

} // namespace postListing
