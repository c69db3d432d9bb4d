/*
 * Keeps the records of uploaded files in the uploaded_assets table, which the constructor creates
 * when it is missing. add stamps an id and a time on the record, inserts it and returns the same
 * values, and owned reads them back for the user who uploaded. Only the path is kept here; the
 * file's bytes are not touched.
 */
#include "store/asset_store.h"

#include "core/secrets.h"
#include "core/times.h"
#include "store/database.h"

AssetStore::AssetStore(Database &db)
    : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS uploaded_assets ("
              " id TEXT PRIMARY KEY, owner_id INTEGER NOT NULL, purpose TEXT NOT NULL, path TEXT NOT NULL,"
              " width INTEGER NOT NULL DEFAULT 0, height INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL)");
}

AssetStore::Asset AssetStore::add(const QString &prefix, qint64 ownerId, const QString &purpose, const QString &path,
    int width, int height)
{
    Asset asset;
    asset.id = prefix + secrets::uuid().remove(QLatin1Char('-'));
    asset.ownerId = ownerId;
    asset.purpose = purpose;
    asset.path = path;
    asset.width = width;
    asset.height = height;
    asset.createdAt = times::nowMs();
    m_db.run("INSERT INTO uploaded_assets (id, owner_id, purpose, path, width, height, created_at)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)",
        asset.id, asset.ownerId, asset.purpose, asset.path, asset.width, asset.height, asset.createdAt);
    return asset;
}

std::optional<AssetStore::Asset> AssetStore::owned(const QString &id, qint64 ownerId) const
{
    // The owner is part of the WHERE clause, so an unknown id and another user's id both end as no
    // row and the caller cannot tell them apart.
    const std::optional<SqlRow> row = m_db.row(
        "SELECT id, owner_id, purpose, path, width, height, created_at FROM uploaded_assets WHERE id = ? AND owner_id = ?",
        id, ownerId);
    if (!row)
        return std::nullopt;
    Asset asset;
    asset.id = row->text("id");
    asset.ownerId = row->integer("owner_id");
    asset.purpose = row->text("purpose");
    asset.path = row->text("path");
    asset.width = static_cast<int>(row->integer("width"));
    asset.height = static_cast<int>(row->integer("height"));
    asset.createdAt = row->integer("created_at");
    return asset;
}
