/*
 * Stores each accepted consent as a row and reads a user's rows back in pages, newest first. The
 * unique key makes recording repeatable, and the growing row id serves as both sort order and page
 * cursor.
 */
#include "api/legal/legal_consent_store.h"

#include "core/times.h"
#include "store/database.h"

LegalConsentStore::LegalConsentStore(Database &db)
    : m_db(db)
{
}

void LegalConsentStore::createSchema()
{
    // One event may be recorded once per purpose for a user. The index matches page(), which
    // filters by user and walks the ids.
    m_db.exec("CREATE TABLE IF NOT EXISTS legal_consents ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER NOT NULL, event_id TEXT NOT NULL,"
              " purpose TEXT NOT NULL, release_id TEXT NOT NULL, documents TEXT NOT NULL, accepted_at INTEGER NOT NULL,"
              " UNIQUE (user_id, event_id, purpose));"
              "CREATE INDEX IF NOT EXISTS legal_consents_by_user ON legal_consents (user_id, id)");
}

// Expects a proof that has already been checked. Only three fields of each document are kept, with
// absent ones stored as empty strings. The time is the server's own.
bool LegalConsentStore::record(qint64 userId, const QString &purpose, const Json &proof)
{
    Json documents = Json::array();
    for (const Json &document : proof.value("documents", Json::array())) {
        Json kept = Json::object();
        kept["type"] = document.value("type", std::string());
        kept["revision"] = document.value("revision", std::string());
        kept["sha256"] = document.value("sha256", std::string());
        documents.push_back(std::move(kept));
    }
    m_db.run("INSERT OR IGNORE INTO legal_consents (user_id, event_id, purpose, release_id, documents, accepted_at)"
             " VALUES (?, ?, ?, ?, ?, ?)",
        userId, json::text(proof.value("event_id", std::string())), purpose,
        json::text(proof.value("release_id", std::string())), documents, times::nowMs());
    // False when the row was ignored, for instance as a repeat; the first row then keeps its time
    // and documents.
    return m_db.changes() > 0;
}

Json LegalConsentStore::page(qint64 userId, qint64 before, int limit) const
{
    // One row beyond the limit is fetched to learn whether another page exists, without a count.
    const std::vector<SqlRow> rows = m_db.rows(
        "SELECT id, purpose, documents, accepted_at FROM legal_consents WHERE user_id = ? AND id < ?"
        " ORDER BY id DESC LIMIT ?",
        userId, before > 0 ? before : std::numeric_limits<qint64>::max(), limit + 1);
    Json items = Json::array();
    qint64 lastId = 0;
    for (size_t i = 0; i < rows.size() && i < size_t(limit); ++i) {
        Json item = Json::object();
        item["accepted_at"] = json::utf8(times::iso(rows[i].integer("accepted_at")));
        item["documents"] = rows[i].json("documents");
        item["purpose"] = json::utf8(rows[i].text("purpose"));
        items.push_back(std::move(item));
        lastId = rows[i].integer("id");
    }
    Json page = Json::object();
    page["items"] = std::move(items);
    // With limit 20 and ids 50 to 30 fetched, items hold 50 to 31 and the cursor is "31"; the next
    // page asks for id < 31 and starts at 30. An empty cursor marks the end.
    page["next_cursor"] = rows.size() > size_t(limit) ? json::utf8(QString::number(lastId)) : std::string();
    return page;
}
