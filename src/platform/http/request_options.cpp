/*
 * Works out a request's final URL and handles its extra values. uri() joins base and path, then
 * appends the encoded query parameters, and computes this anew on each call. The with... methods
 * change a copy and leave the original as it was, while setExtra() changes the object itself.
 */
#include "platform/http/request_options.h"

namespace {

bool isAbsoluteUrl(const QString &path)
{
    return path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString joinUrl(const QString &base, const QString &path)
{
    if (isAbsoluteUrl(path) || base.isEmpty())
        return path;
    if (path.isEmpty())
        return base;
    // Dropping one trailing slash lets "v1/" and "/users" join as "v1/users", not "v1//users".
    const QString head = base.endsWith(QLatin1Char('/')) ? base.chopped(1) : base;
    if (path.startsWith(QLatin1Char('/')))
        return head + path;
    return head + QLatin1Char('/') + path;
}

QByteArray encodeComponent(const std::string &text)
{
    // Qt leaves only the unreserved characters as they are; "+" becomes %2B, unlike QUrlQuery.
    return QUrl::toPercentEncoding(QString::fromStdString(text));
}

std::string textForm(const Json &value)
{
    // dump() would put quotes around a string, so its text is taken directly.
    if (value.is_string())
        return value.get<std::string>();
    return value.dump();
}

void appendPair(QByteArray &query, const std::string &key, const Json &value)
{
    if (!query.isEmpty())
        query += '&';
    query += encodeComponent(key);
    if (value.is_null())
        return;
    query += '=';
    query += encodeComponent(textForm(value));
}

QByteArray encodeQuery(const Json &parameters)
{
    QByteArray query;
    // Parameters that are not an object add nothing to the URL.
    if (!parameters.is_object())
        return query;
    for (const auto &[key, value] : parameters.items()) {
        if (value.is_array()) {
            // {"id": [1, 2]} becomes id=1&id=2, and an empty array leaves its key out altogether.
            for (const auto &element : value)
                appendPair(query, key, element);
        } else {
            appendPair(query, key, value);
        }
    }
    return query;
}

} // namespace

QUrl RequestOptions::uri() const
{
    QUrl url(joinUrl(baseUrl, path));
    const QByteArray query = encodeQuery(queryParameters);
    if (query.isEmpty())
        return url;
    const QString existing = url.query(QUrl::FullyEncoded);
    const QString added = QString::fromLatin1(query);
    // Both parts are already percent-encoded, and StrictMode takes them without repairing them. A
    // path ending in "?x=1" with the parameter y = 2 gives x=1&y=2.
    url.setQuery(existing.isEmpty() ? added : existing + QLatin1Char('&') + added, QUrl::StrictMode);
    return url;
}

Json RequestOptions::extraValue(const std::string &key) const
{
    if (!extra.is_object())
        return nullptr;
    const auto it = extra.find(key);
    // A missing key and a stored null look the same to the caller.
    return it == extra.end() ? Json() : *it;
}

bool RequestOptions::extraFlag(const std::string &key) const
{
    const Json value = extraValue(key);
    // The type is tested first, so the number 1 or the text "true" gives false.
    return value.is_boolean() && value.get<bool>();
}

void RequestOptions::setExtra(const std::string &key, Json value)
{
    // Any other kind of value is discarded for an empty object, so that the key can be set.
    if (!extra.is_object())
        extra = Json::object();
    extra[key] = std::move(value);
}

RequestOptions RequestOptions::withHeader(const QString &name, const QString &value) const
{
    RequestOptions copy = *this;
    copy.headers.set(name, value);
    return copy;
}

RequestOptions RequestOptions::withExtra(const std::string &key, Json value) const
{
    RequestOptions copy = *this;
    copy.setExtra(key, std::move(value));
    return copy;
}
