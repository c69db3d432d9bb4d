/*
 * Collects text fields and files and writes them out as one multipart body. The boundary is drawn
 * once, at construction, and both contentType() and encode() use it, so the header and the body of
 * a request must come from the same instance. Names and content types are escaped or stripped only
 * while encoding; the stored lists keep the caller's text.
 */
#include "platform/http/form_data.h"

#include <QRandomGenerator>

namespace {

constexpr int kBoundaryRandomBytes = 16;

// A quote or a line break inside a name would end the Content-Disposition value early and let the
// rest read as headers of the section; browsers percent-encode exactly these, so servers expect it.
QByteArray escapeDispositionValue(const QString &text)
{
    QByteArray escaped;
    const QByteArray utf8 = text.toUtf8();
    escaped.reserve(utf8.size());
    // Going byte by byte cannot split a character: in UTF-8 the bytes of a multi-byte character
    // are all 0x80 or above, so none equals a case here. The name a"b becomes a%22b.
    for (const char c : utf8) {
        switch (c) {
        case '"':
            escaped += "%22";
            break;
        case '\r':
            escaped += "%0D";
            break;
        case '\n':
            escaped += "%0A";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Content types are header values: drop anything that would end the header line.
QByteArray headerSafe(const QString &text)
{
    QByteArray value = text.toUtf8();
    value.removeIf([](char c) { return c == '\r' || c == '\n' || c == '\0'; });
    return value;
}

} // namespace

FormData::FormData()
{
    // The buffer starts uninitialized and is filled in 32-bit words: 16 bytes are 4 words, then 32
    // hex digits. The size must stay a multiple of 4, or the last bytes would be left unset.
    QByteArray random(kBoundaryRandomBytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(
        reinterpret_cast<quint32 *>(random.data()), kBoundaryRandomBytes / int(sizeof(quint32)));
    m_boundary = QByteArrayLiteral("----MaroVaneFormBoundary") + random.toHex();
}

void FormData::addField(const QString &name, const QString &value)
{
    m_fields.append({ name, value });
}

void FormData::addFile(
    const QString &name, const QByteArray &bytes, const QString &filename, const QString &contentType)
{
    m_files.append({ name, bytes, filename, contentType });
}

QString FormData::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(m_boundary);
}

QByteArray FormData::encode() const
{
    const QByteArray delimiter = "--" + m_boundary + "\r\n";
    QByteArray body;
    for (const auto &field : m_fields) {
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + escapeDispositionValue(field.name) + "\"\r\n\r\n";
        body += field.value.toUtf8();
        body += "\r\n";
    }
    for (const auto &file : m_files) {
        const QByteArray type
            = file.contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : headerSafe(file.contentType);
        body += delimiter;
        body += "Content-Disposition: form-data; name=\"" + escapeDispositionValue(file.name) + "\"; filename=\""
            + escapeDispositionValue(file.filename) + "\"\r\n";
        body += "Content-Type: " + type + "\r\n\r\n";
        body += file.bytes;
        body += "\r\n";
    }
    // The closing delimiter ends in two more dashes; with no fields and no files it is the whole
    // body.
    body += "--" + m_boundary + "--\r\n";
    return body;
}
