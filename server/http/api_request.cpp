/*
 * Gives handlers typed access to a request's path parameters, query, headers, JSON body and form
 * fields. Values that break a reader's rule are thrown as ApiError, while absent optional ones
 * come back as nullopt. The readers of body fields go through json(), which rests on a parse done
 * once per request, and the requireText and requireInteger readers add a check for presence to
 * their optional counterparts.
 */
#include "http/api_request.h"

#include "http/api_error.h"

#include <QRegularExpression>

ApiRequest::ApiRequest(QByteArray method, QString path, QList<QPair<QString, QString>> query,
    QList<QPair<QByteArray, QByteArray>> headers, QByteArray body)
    : m_method(std::move(method))
    , m_path(std::move(path))
    , m_query(std::move(query))
    , m_headers(std::move(headers))
    , m_body(std::move(body))
{
}

// The flag is separate from m_json because an empty m_json can also mean an empty or unreadable
// body; with it, a body that failed to parse is not parsed again.
const std::optional<Json> &ApiRequest::jsonOrNothing() const
{
    if (!m_jsonRead) {
        m_jsonRead = true;
        if (!m_body.isEmpty())
            m_json = json::parse(m_body);
    }
    return m_json;
}

qint64 ApiRequest::idParam(const QString &name) const
{
    // At most 18 digits, and 999999999999999999 lies below the 64-bit limit, so the conversion
    // cannot overflow. "0", "007" and "-5" do not match and answer 404, as an unknown id would.
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[1-9][0-9]{0,17}")));
    const QString value = param(name);
    if (!digits.match(value).hasMatch())
        throw ApiError::notFound();
    return value.toLongLong();
}

std::optional<QString> ApiRequest::query(const QString &key) const
{
    // The first of repeated keys wins: "a=1&a=2" reads as "1".
    for (const auto &[name, value] : m_query) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

int ApiRequest::limit(int defaultLimit, int max) const
{
    const std::optional<QString> text = query(QStringLiteral("limit"));
    if (!text || text->trimmed().isEmpty())
        return defaultLimit;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        throw ApiError::badRequest(QStringLiteral("limit 参数无效"));
    // A number out of range is moved to the nearest bound, not refused: with a max of 50, 0 gives
    // 1 and 500 gives 50. The default above is returned as it is.
    return static_cast<int>(qBound(qint64(1), value, qint64(max)));
}

qint64 ApiRequest::offsetCursor() const
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{1,9}")));
    const QString text = cursor();
    if (text.isEmpty())
        return 0;
    // Nine digits at most, so the value also fits 32 bits; a sign or a tenth digit answers 400.
    if (!digits.match(text).hasMatch())
        throw ApiError::badRequest(QStringLiteral("cursor 参数无效"));
    return text.toLongLong();
}

QByteArray ApiRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : m_headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Tells an absent header from an empty one, which header() answers alike.
bool ApiRequest::hasHeader(const QByteArray &name) const
{
    for (const auto &pair : m_headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The reference points into the request's own parsed body, so it must not outlive the request. A
// missing body, broken JSON and an array all answer the same 400.
const Json &ApiRequest::json() const
{
    const std::optional<Json> &body = jsonOrNothing();
    if (!body || !body->is_object())
        throw ApiError::badRequest(QStringLiteral("请求体必须是 JSON 对象"));
    return *body;
}

QString ApiRequest::requireText(const char *key, const QString &message) const
{
    const std::optional<QString> value = optionalText(key);
    // optionalText has trimmed the value, so a text of spaces counts as missing.
    if (!value || value->isEmpty())
        throw ApiError::badRequest(message.isEmpty() ? QStringLiteral("缺少必填参数 %1").arg(QLatin1String(key)) : message);
    return *value;
}

std::optional<QString> ApiRequest::optionalText(const char *key) const
{
    const Json &body = json();
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    if (it->is_string())
        return json::text(it->get<std::string>()).trimmed();
    // An integer is taken as text too: 42 reads as "42".
    if (const std::optional<qint64> number = json::exactInteger(*it))
        return QString::number(*number);
    throw ApiError::badRequest(QStringLiteral("参数 %1 必须是文本").arg(QLatin1String(key)));
}

qint64 ApiRequest::requireInteger(const char *key, const QString &message) const
{
    const std::optional<qint64> value = optionalInteger(key);
    if (!value)
        throw ApiError::badRequest(message.isEmpty() ? QStringLiteral("缺少必填参数 %1").arg(QLatin1String(key)) : message);
    return *value;
}

std::optional<qint64> ApiRequest::optionalInteger(const char *key) const
{
    const Json &body = json();
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    const std::optional<qint64> value = json::integer(body, key);
    // The key is present and not null here, so a value of the wrong type is refused instead of
    // passing for an absent one.
    if (!value)
        throw ApiError::badRequest(QStringLiteral("参数 %1 必须是整数").arg(QLatin1String(key)));
    return value;
}

std::optional<bool> ApiRequest::optionalBool(const char *key) const
{
    const Json &body = json();
    const auto it = body.find(key);
    if (it == body.end() || it->is_null())
        return std::nullopt;
    const std::optional<bool> value = json::boolean(body, key);
    if (!value)
        throw ApiError::badRequest(QStringLiteral("参数 %1 必须是布尔值").arg(QLatin1String(key)));
    return value;
}

QString ApiRequest::idempotencyKey() const
{
    return QString::fromUtf8(header("Idempotency-Key")).trimmed();
}

std::optional<qint64> ApiRequest::ifMatchVersion() const
{
    if (!hasHeader("If-Match"))
        return std::nullopt;
    QString value = QString::fromUtf8(header("If-Match")).trimmed();
    // Takes the weak mark off first, then the quotes: W/"7" becomes "7" in quotes and then 7. A
    // bare 7 works as well, and "*" answers 400.
    if (value.startsWith(QLatin1String("W/")))
        value = value.mid(2);
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);
    bool ok = false;
    const qint64 version = value.toLongLong(&ok);
    if (!ok || version < 0)
        throw ApiError::badRequest(QStringLiteral("If-Match 无效"));
    return version;
}

namespace {

// The name has to be given in lower case, as the header's side alone is lowered. In
// "multipart/form-data; boundary=abc" the first fragment has no '=' and is skipped, and the second
// gives "abc".
QByteArray headerParameter(const QByteArray &header, const QByteArray &name)
{
    const QList<QByteArray> fragments = header.split(';');
    for (const QByteArray &fragment : fragments) {
        const QByteArray trimmed = fragment.trimmed();
        const int equals = trimmed.indexOf('=');
        if (equals <= 0 || trimmed.left(equals).trimmed().toLower() != name)
            continue;
        QByteArray value = trimmed.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace

QList<ApiRequest::FormField> ApiRequest::formFields() const
{
    const QByteArray contentType = header("Content-Type");
    if (!contentType.trimmed().toLower().startsWith("multipart/form-data"))
        return {};
    const QByteArray boundary = headerParameter(contentType, "boundary");
    if (boundary.isEmpty())
        return {};
    const QByteArray delimiter = "--" + boundary;
    QList<FormField> sections;
    qsizetype at = m_body.indexOf(delimiter);
    // At the top of each turn, at stands on the first dash of a delimiter. Sections are added in
    // body order.
    while (at >= 0) {
        qsizetype start = at + delimiter.size();
        // Two dashes right after the delimiter mark the end of the form.
        if (m_body.mid(start, 2) == "--")
            break;
        if (m_body.mid(start, 2) == "\r\n")
            start += 2;
        // The line break before a delimiter belongs to the delimiter, so it is searched for along
        // with it and does not end up in the field's body.
        const QByteArray nextDelimiter = "\r\n" + delimiter;
        const qsizetype next = m_body.indexOf(nextDelimiter, start);
        // A last section with no delimiter after it is dropped; the ones before it are still
        // returned.
        if (next < 0)
            break;
        const QByteArray chunk = m_body.mid(start, next - start);
        const qsizetype headerEnd = chunk.indexOf("\r\n\r\n");
        if (headerEnd >= 0) {
            FormField section;
            for (const QByteArray &line : chunk.left(headerEnd).split('\n')) {
                const QByteArray trimmed = line.trimmed();
                const int colon = trimmed.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = trimmed.left(colon).trimmed().toLower();
                const QByteArray value = trimmed.mid(colon + 1).trimmed();
                if (name == "content-disposition") {
                    section.name = QString::fromUtf8(headerParameter(value, "name"));
                    section.filename = QString::fromUtf8(headerParameter(value, "filename"));
                } else if (name == "content-type") {
                    section.contentType = value;
                }
            }
            // Skips the four bytes of the blank line; the rest is kept byte for byte, untrimmed,
            // as it may be a file.
            section.body = chunk.mid(headerEnd + 4);
            sections.append(std::move(section));
        }
        // Steps over the line break so that at stands on the dashes again.
        at = next + 2;
    }
    return sections;
}
