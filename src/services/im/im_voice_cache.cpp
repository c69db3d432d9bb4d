/*
 * Decides from a voice file's bytes whether a stored copy may be used and which extension it
 * should carry. Both public functions open the file themselves, keep no state and look for the
 * same ftyp mark at offset four. That mark sends isUsableVoiceCache() on to read the whole file
 * and walk its boxes, while voiceCacheExtension() needs just the first bytes.
 */
#include "services/im/im_voice_cache.h"

#include "utils/client_error.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

namespace {

constexpr qint64 kVoiceSniffBytes = 16;

// A box starts with a four-byte size followed by its four-byte type, so fewer than eight bytes can
// never match.
bool hasFtypAtFour(const QByteArray &bytes)
{
    return bytes.size() >= 8 && bytes.mid(4, 4) == "ftyp";
}

// Walks the top-level boxes: a file is complete only when they end exactly at its end and the ftyp, moov
// and mdat boxes are all there (a later box of the same type decides).
bool isCompleteM4a(const QByteArray &bytes)
{
    const qint64 total = bytes.size();
    if (total < 16)
        return false;
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    bool hasFtyp = false;
    bool hasMoov = false;
    bool hasMdat = false;
    qint64 offset = 0;
    while (total - offset >= 8) {
        const qint64 remaining = total - offset;
        quint64 size = qFromBigEndian<quint32>(data + offset);
        const QByteArray type = bytes.mid(offset + 4, 4);
        qint64 header = 8;
        // Size 1 means that a 64-bit length follows the type, which makes the header 16 bytes
        // long; size 0 means that the box runs to the end of the file.
        if (size == 1) {
            if (remaining < 16)
                return false;
            size = qFromBigEndian<quint64>(data + offset + 8);
            header = 16;
        } else if (size == 0) {
            size = static_cast<quint64>(remaining);
        }
        // The lower bound guarantees that offset moves forward, and the upper one keeps the signed
        // cast and the next read within the data. Boxes of 24, 100 and 500 bytes fill a file of
        // 624; cut to 600, the last box claims 500 with 476 remaining and the file is rejected.
        if (size < static_cast<quint64>(header) || size > static_cast<quint64>(remaining))
            return false;
        const auto boxSize = static_cast<qint64>(size);
        if (type == "ftyp")
            hasFtyp = boxSize >= header + 8;
        else if (type == "moov")
            hasMoov = boxSize > header;
        else if (type == "mdat")
            hasMdat = boxSize > header;
        offset += boxSize;
    }
    // One to seven leftover bytes end the loop too, but then offset stays below total and the file
    // counts as incomplete.
    return offset == total && hasFtyp && hasMoov && hasMdat;
}

} // namespace

bool isUsableVoiceCache(const QString &path)
{
    if (path.trimmed().isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    if (size <= 0 || size > ImVoiceCache::kMaxVoiceCacheBytes)
        return false;
    const QByteArray head = file.read(8);
    // Only files with the ftyp mark have their structure checked; for any other content one
    // readable byte is enough.
    if (!hasFtypAtFour(head))
        return head.size() > 0;
    // Reading the head moved the position, and the box walk has to begin at byte 0.
    file.seek(0);
    const QByteArray whole = file.readAll();
    // A file that changed size while being read is not what was checked.
    return whole.size() == size && isCompleteM4a(whole);
}

QString voiceCacheExtension(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ClientError(ClientError::Domain::Media, ClientError::Kind::Storage,
            QStringLiteral("Voice file cannot be opened"), false);
    const QByteArray head = file.read(kVoiceSniffBytes);
    file.close();
    if (head.isEmpty() && file.error() != QFileDevice::NoError)
        throw ClientError(ClientError::Domain::Media, ClientError::Kind::Storage,
            QStringLiteral("Voice file cannot be read"), false);
    if (hasFtypAtFour(head))
        return QStringLiteral("m4a");
    if (head.startsWith("#!AMR"))
        return QStringLiteral("amr");
    if (head.startsWith("RIFF"))
        return QStringLiteral("wav");
    if (head.startsWith("OggS"))
        return QStringLiteral("ogg");
    if (head.startsWith("fLaC"))
        return QStringLiteral("flac");
    if (head.startsWith("ID3"))
        return QStringLiteral("mp3");
    if (head.size() >= 2) {
        const auto first = static_cast<uchar>(head.at(0));
        const auto second = static_cast<uchar>(head.at(1));
        // The aac mask is the stricter one and must come first, since its matches also satisfy the
        // mp3 mask below. FF F1 gives F1 & F6 = F0, so aac; FF FB gives F2 there, fails, and then
        // passes as mp3 with FB & E0 = E0.
        if (first == 0xFF && (second & 0xF6) == 0xF0)
            return QStringLiteral("aac");
        if (first == 0xFF && (second & 0xE0) == 0xE0)
            return QStringLiteral("mp3");
    }
    return QStringLiteral("audio");
}
