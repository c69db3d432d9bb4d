/*
 * Stores files under one root folder and reads them back with a content type. The writers take a
 * path relative to the root and return it with "/media/" in front, while read expects it without
 * that prefix. Only read checks the form of the path; the writers use it as given, so their
 * callers must build it themselves.
 */
#include "store/media_store.h"

#include "core/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

// Made absolute once, so a later change of the working directory does not move the store.
MediaStore::MediaStore(QString root)
    : m_root(QDir(root).absolutePath())
{
    QDir().mkpath(m_root);
}

QString MediaStore::write(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = m_root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and commit puts it in place, so a failure at any of the
    // three steps leaves an existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("cannot write media file");
    return QStringLiteral("/media/") + relativePath;
}

QString MediaStore::writeRegenerable(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = m_root + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The temporary name lies in the same folder because a rename cannot replace a file across
    // file systems.
    const QString unfinished = path + QStringLiteral(".incomplete");
    QFile file(unfinished);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write media file");
    // Closing flushes Qt's buffer; it comes before the rename so that the final name does not show
    // a file still lacking its last bytes.
    file.close();
    // rename(2) replaces an existing file in one step, which QFile::rename does not.
    if (std::rename(QFile::encodeName(unfinished).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot write media file");
    return QStringLiteral("/media/") + relativePath;
}

QString MediaStore::storeUpload(const QByteArray &bytes, const QString &extension)
{
    const QString name = secrets::uuid().remove(QLatin1Char('-'));
    // The first two characters of the name become a subfolder, which keeps folders small: a name
    // starting "abcd" goes to uploads/ab/.
    return write(QStringLiteral("uploads/%1/%2.%3").arg(name.left(2), name, extension), bytes);
}

std::optional<MediaStore::File> MediaStore::read(const QString &relativePath) const
{
    static const QRegularExpression safe(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+(/[A-Za-z0-9_-]+)*\\.[A-Za-z0-9]{1,5}")));
    // The whole path must match, and a dot is allowed only before the extension.
    // "uploads/ab/abcd.png" passes, while "../x.png", "/x.png" and "a.tar.gz" do not.
    if (!safe.match(relativePath).hasMatch())
        return std::nullopt;
    QFile file(m_root + QLatin1Char('/') + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return File{file.readAll(), contentTypeOf(relativePath)};
}

QString MediaStore::imageExtension(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("gif");
    // RIFF is a container that WAV files use too, so the format name in bytes 8 to 11 decides.
    if (bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("webp");
    return {};
}

QByteArray MediaStore::contentTypeOf(const QString &path)
{
    // Goes by the name alone, not the bytes; lower-casing makes "A.PNG" a PNG too.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    if (suffix == QLatin1String("webp"))
        return "image/webp";
    if (suffix == QLatin1String("mp3"))
        return "audio/mpeg";
    if (suffix == QLatin1String("m4a"))
        return "audio/mp4";
    if (suffix == QLatin1String("wav"))
        return "audio/wav";
    if (suffix == QLatin1String("pdf"))
        return "application/pdf";
    return "application/octet-stream";
}
