#pragma once

#include <QString>

#include <optional>

class Database;

// The pictures users uploaded, by asset id: whose they are, what for, and where they are served. The upload
// endpoints record each stored picture here; the account families accept an avatar only by an asset of the
// signed-in user.
class MediaAssetStore final {
public:
    struct Asset {
        QString assetId;
        qint64 ownerId = 0;
        QString purpose;
        // The served path ("/media/uploads/...").
        QString path;
        qint64 createdAt = 0;
    };

    explicit MediaAssetStore(Database &db);

    // Records a stored picture under a fresh asset id ("img_" and 24 hexadecimal digits).
    Asset record(qint64 ownerId, const QString &purpose, const QString &path);
    [[nodiscard]] std::optional<Asset> find(const QString &assetId) const;

private:
    Database &m_db;
};
