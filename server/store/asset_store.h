#pragma once

#include <QString>

#include <optional>

class Database;

// Uploaded files that a later request refers to by id (a post's source images, covers): who uploaded what,
// where it lies under the media folder and, for pictures, its size. An id names one upload of one user; nobody
// else can use it.
class AssetStore final {
public:
    struct Asset {
        QString id;
        qint64 ownerId = 0;
        // What the upload is for ("post_source_image_v2", "community_cover" ...).
        QString purpose;
        // A served path ("/media/uploads/ab/abcd.png").
        QString path;
        int width = 0;
        int height = 0;
        qint64 createdAt = 0;
    };

    explicit AssetStore(Database &db);

    // Records an upload under a fresh id made of prefix and random hex ("src_3f9c...").
    Asset add(const QString &prefix, qint64 ownerId, const QString &purpose, const QString &path, int width, int height);
    // The upload with that id when it belongs to ownerId; nullopt for an unknown id or another user's upload.
    [[nodiscard]] std::optional<Asset> owned(const QString &id, qint64 ownerId) const;

private:
    Database &m_db;
};
