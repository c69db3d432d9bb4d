#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Pictures and files under the server's data folder, served at "/media/...": the sample world's generated
// pictures and what users upload. Paths from a request never leave the folder.
class MediaStore final {
public:
    struct File {
        QByteArray bytes;
        QByteArray contentType;
    };

    explicit MediaStore(QString root);

    [[nodiscard]] const QString &root() const { return m_root; }
    // Writes bytes at a relative path ("avatars/u10001.png"); answers the served path ("/media/avatars/u10001.png").
    QString write(const QString &relativePath, const QByteArray &bytes);
    // The same for a file that can be made again (the painted sample pictures): still replaced atomically, but
    // without waiting for the disk, which a seed of a hundred pictures would otherwise do a hundred times.
    QString writeRegenerable(const QString &relativePath, const QByteArray &bytes);
    // Stores an upload under "uploads/" with a fresh name and the extension its bytes call for.
    QString storeUpload(const QByteArray &bytes, const QString &extension);
    // The file at a served relative path, or nullopt for anything outside the folder or missing.
    [[nodiscard]] std::optional<File> read(const QString &relativePath) const;
    // "png", "jpg", "gif" or "webp" by the bytes' signature; empty for anything else.
    [[nodiscard]] static QString imageExtension(const QByteArray &bytes);
    [[nodiscard]] static QByteArray contentTypeOf(const QString &path);

private:
    QString m_root;
};
