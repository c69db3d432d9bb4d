/*
 * Records stored pictures in the media_assets table and looks them up by asset id. record makes
 * the id and the time itself and returns what it inserted. find does not check the owner, so a
 * caller that accepts an asset from a user has to compare ownerId.
 */
#include "store/media_asset_store.h"

#include "core/secrets.h"
#include "core/times.h"
#include "store/database.h"

MediaAssetStore::MediaAssetStore(Database &db)
    : m_db(db)
{
    m_db.exec("CREATE TABLE IF NOT EXISTS media_assets ("
              " asset_id TEXT PRIMARY KEY, owner_id INTEGER NOT NULL, purpose TEXT NOT NULL, path TEXT NOT NULL,"
              " created_at INTEGER NOT NULL)");
}

MediaAssetStore::Asset MediaAssetStore::record(qint64 ownerId, const QString &purpose, const QString &path)
{
    Asset asset;
    asset.assetId = QStringLiteral("img_") + secrets::uuid().remove(QLatin1Char('-')).left(24);
    asset.ownerId = ownerId;
    asset.purpose = purpose;
    asset.path = path;
    asset.createdAt = times::nowMs();
    m_db.run("INSERT INTO media_assets (asset_id, owner_id, purpose, path, created_at) VALUES (?, ?, ?, ?, ?)",
        asset.assetId, asset.ownerId, asset.purpose, asset.path, asset.createdAt);
    return asset;
}

std::optional<MediaAssetStore::Asset> MediaAssetStore::find(const QString &assetId) const
{
    const std::optional<SqlRow> row
        = m_db.row("SELECT asset_id, owner_id, purpose, path, created_at FROM media_assets WHERE asset_id = ?", assetId);
    if (!row)
        return std::nullopt;
    // The values follow the order of Asset's fields. Three of them are QStrings, so swapping those
    // fields in the struct would still compile and mix up the data.
    return Asset{row->text("asset_id"), row->integer("owner_id"), row->text("purpose"), row->text("path"),
        row->integer("created_at")};
}
