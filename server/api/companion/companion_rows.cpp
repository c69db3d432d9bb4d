/*
 * Keeps several kinds of per-user records in one table, each a JSON record beside the columns used
 * to filter and sort it. insert and save copy the status from the record into its column, which
 * lets page, all and count filter on it without opening the JSON. Lists run newest first by
 * sort_at, with seq deciding between equal times.
 */
#include "api/companion/companion_rows.h"

#include "api/common/page_cursor.h"
#include "api/companion/companion_json.h"
#include "store/database.h"

namespace {

// Reads seven columns by name, so each query whose rows come here has to select all of them.
CompanionRows::Row rowOf(const SqlRow &row)
{
    CompanionRows::Row result;
    result.seq = row.integer("seq");
    result.sortAt = row.integer("sort_at");
    result.id = row.text("id");
    result.userId = row.integer("user_id");
    result.tag = row.text("tag");
    result.status = row.text("status");
    result.record = row.json("record");
    return result;
}

QString statusOf(const Json &record)
{
    return json::string(record, "status").value_or(QString());
}

} // namespace

CompanionRows::CompanionRows(Database &db)
    : m_db(db)
{
}

// The id is unique across all kinds, not within one. It may be null because insert stores the row
// before its id is known, and UNIQUE in SQLite permits several nulls.
void CompanionRows::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_rows (seq INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL,"
              " id TEXT UNIQUE, user_id INTEGER NOT NULL, tag TEXT NOT NULL DEFAULT '', status TEXT NOT NULL DEFAULT '',"
              " sort_at INTEGER NOT NULL, record TEXT NOT NULL);"
              "CREATE INDEX IF NOT EXISTS companion_rows_by_owner ON companion_rows (kind, user_id, sort_at, seq)");
}

// The status comes from the record; the filter's own status is not used.
QString CompanionRows::insert(const Filter &where, const QString &prefix, qint64 sortAt, Json record, const QString &id)
{
    m_db.run("INSERT INTO companion_rows (kind, id, user_id, tag, status, sort_at, record) VALUES (?, ?, ?, ?, ?, ?, '{}')",
        where.kind, id.isEmpty() ? SqlValue(nullptr) : SqlValue(id), where.userId, where.tag, statusOf(record), sortAt);
    const qint64 seq = m_db.lastInsertId();
    // Without a given id, the row's number completes the prefix: prefix "x-" and seq 12 give
    // "x-12". The second statement is needed because that number exists only after the insert.
    const QString given = id.isEmpty() ? prefix + QString::number(seq) : id;
    record["id"] = json::utf8(given);
    m_db.run("UPDATE companion_rows SET id = ?, record = ? WHERE seq = ?", given, record, seq);
    return given;
}

std::optional<CompanionRows::Row> CompanionRows::find(const char *kind, const QString &id) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT seq, sort_at, id, user_id, tag, status, record FROM companion_rows WHERE kind = ? AND id = ?", kind, id);
    if (!row)
        return std::nullopt;
    return rowOf(*row);
}

// A row of another user gives the same empty result as a missing one, so callers cannot tell them
// apart.
std::optional<CompanionRows::Row> CompanionRows::owned(const char *kind, const QString &id, qint64 userId) const
{
    std::optional<Row> row = find(kind, id);
    if (!row || row->userId != userId)
        return std::nullopt;
    return row;
}

// Finds the row by seq and leaves its kind and owner alone. Status is taken from the record, so
// changing only row.status has no effect.
void CompanionRows::save(const Row &row)
{
    Json record = row.record;
    record["id"] = json::utf8(row.id);
    m_db.run("UPDATE companion_rows SET status = ?, tag = ?, sort_at = ?, record = ? WHERE seq = ?", statusOf(record), row.tag,
        row.sortAt, record, row.seq);
}

// Matches kind and id without looking at the owner; when nothing matches, nothing happens.
void CompanionRows::remove(const char *kind, const QString &id)
{
    m_db.run("DELETE FROM companion_rows WHERE kind = ? AND id = ?", kind, id);
}

Json CompanionRows::page(const Filter &where, const QString &cursor, int limit) const
{
    const pageCursor::After after = pageCursor::after(cursor);
    // An empty tag or status switches that filter off. The cursor continues after the last row by
    // time and seq: after (900, 7) come (900, 5) and then (800, 9), so equal times are neither
    // skipped nor repeated. One row beyond the limit is read to learn whether another page
    // follows.
    const std::vector<SqlRow> rows = m_db.rows(
        "SELECT seq, sort_at, id, user_id, tag, status, record FROM companion_rows"
        " WHERE kind = ?1 AND user_id = ?2 AND (?3 = '' OR tag = ?3) AND (?4 = '' OR status = ?4)"
        " AND (?5 = 0 OR sort_at < ?6 OR (sort_at = ?6 AND seq < ?7)) ORDER BY sort_at DESC, seq DESC LIMIT ?8",
        where.kind, where.userId, where.tag, where.status, after.given, after.at, after.id, limit + 1);
    const IdPage shown = pageCursor::keysetPage(rows, limit);
    Json items = Json::array();
    // Walks only the ids kept for this page, so the extra row is not shown.
    for (qsizetype i = 0; i < shown.ids.size(); ++i)
        items.push_back(present(rowOf(rows.at(size_t(i)))));
    return ApiReply::page(std::move(items), shown.nextCursor);
}

std::vector<CompanionRows::Row> CompanionRows::all(const Filter &where) const
{
    std::vector<Row> result;
    for (const SqlRow &row : m_db.rows("SELECT seq, sort_at, id, user_id, tag, status, record FROM companion_rows"
                                       " WHERE kind = ?1 AND user_id = ?2 AND (?3 = '' OR tag = ?3) AND (?4 = '' OR status = ?4)"
                                       " ORDER BY sort_at DESC, seq DESC",
             where.kind, where.userId, where.tag, where.status))
        result.push_back(rowOf(row));
    return result;
}

qint64 CompanionRows::count(const Filter &where) const
{
    return m_db.scalar(0,
        "SELECT COUNT(*) FROM companion_rows WHERE kind = ?1 AND user_id = ?2 AND (?3 = '' OR tag = ?3)"
        " AND (?4 = '' OR status = ?4)",
        where.kind, where.userId, where.tag, where.status);
}

std::optional<qint64> CompanionRows::oldest(const Filter &where) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT MIN(sort_at) AS oldest FROM companion_rows WHERE kind = ?1 AND user_id = ?2 AND (?3 = '' OR tag = ?3)",
        where.kind, where.userId, where.tag);
    // MIN over no rows still returns one row holding null, so the null test is what detects an
    // empty set.
    if (!row || row->isNull("oldest"))
        return std::nullopt;
    return row->integer("oldest");
}

// Looks across all users and statuses, so a tag held by anyone counts as taken for that kind.
bool CompanionRows::tagTaken(const char *kind, const QString &tag) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM companion_rows WHERE kind = ? AND tag = ?", kind, tag) > 0;
}

// The id column wins over whatever id the record carries.
Json CompanionRows::present(const Row &row)
{
    Json record = row.record;
    record["id"] = json::utf8(row.id);
    return record;
}
