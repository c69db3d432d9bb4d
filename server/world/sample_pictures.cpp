/*
 * Gives each key one PNG under the media folder and paints it only when needed. The avatar and
 * scene functions turn the key into a file name, return at once if that file exists, and otherwise
 * take the bytes from the process-wide memo or paint them with a seed derived from the key. An
 * existing file wins whatever the other arguments are.
 */
#include "world/sample_pictures.h"

#include "store/media_store.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <functional>

namespace samplePictures {
namespace {

QString fileName(const QString &key)
{
    QString safe = key;
    // Characters outside this set, slashes and dots included, become underscores: "user:12" gives
    // sample/user_12.png. Keys must therefore still differ after the replacement.
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return QStringLiteral("sample/%1.png").arg(safe);
}

// What this process painted, by file and parameters: a second platform in the same process (the server's tests
// start one per test) writes the same bytes again instead of painting them anew.
QByteArray painted(const QString &identity, const std::function<QByteArray()> &paint)
{
    static QHash<QString, QByteArray> memo;
    const auto it = memo.constFind(identity);
    if (it != memo.constEnd())
        return *it;
    // paint runs only on a miss and within this call, so the callers' lambdas may capture by
    // reference.
    return *memo.insert(identity, paint());
}

} // namespace

quint32 seedOf(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    // The first four digest bytes form the seed, highest first: 01 02 03 04 gives 0x01020304. The
    // uchar cast stops bytes from 0x80 up from being sign-extended into the higher bits.
    return quint32(uchar(digest[0])) << 24 | quint32(uchar(digest[1])) << 16 | quint32(uchar(digest[2])) << 8
        | quint32(uchar(digest[3]));
}

QString avatar(MediaStore &media, const QString &key, const QString &name)
{
    const QString relative = fileName(key);
    if (QFileInfo::exists(media.root() + QLatin1Char('/') + relative))
        return QStringLiteral("/media/") + relative;
    return media.writeRegenerable(relative, painted(QStringLiteral("avatar|%1|%2").arg(key, name),
        [&] { return picturePainter::avatar(name, seedOf(key)); }));
}

QString scene(MediaStore &media, const QString &key, picturePainter::Scene scene, int width, int height,
    const QString &caption)
{
    const QString relative = fileName(key);
    if (QFileInfo::exists(media.root() + QLatin1Char('/') + relative))
        return QStringLiteral("/media/") + relative;
    // The bytes depend on all of these values, so each is part of the memo's identity.
    const QString identity
        = QStringLiteral("scene|%1|%2|%3x%4|%5").arg(key).arg(int(scene)).arg(width).arg(height).arg(caption);
    return media.writeRegenerable(relative, painted(identity, [&] { return picturePainter::scene(scene, seedOf(key), width, height, caption); }));
}

} // namespace samplePictures
