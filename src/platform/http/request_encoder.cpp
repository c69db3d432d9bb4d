/*
 * Turns request options into a wire request, or throws before one is returned. encode() checks the
 * URL, the method and the headers in that order, settles a single Content-Type through
 * contentTypeFor(), and writes the body last. The header and the bytes are both chosen by the
 * body's kind, so a new kind needs a place in contentTypeFor() and in encodeBody().
 */
#include "platform/http/request_encoder.h"

#include "platform/http/http_error.h"

#include <algorithm>

namespace {

constexpr QLatin1StringView kContentType("Content-Type");

bool isTokenChar(QChar c)
{
    // The ASCII limit has to come first, because isLetterOrNumber() also accepts letters such as
    // "é", which no HTTP token may hold.
    if (c.unicode() > 0x7e || c.unicode() <= 0x20)
        return false;
    return c.isLetterOrNumber() || QStringView(u"!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(const QString &text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isTokenChar);
}

bool isSafeHeaderValue(const QString &value)
{
    return !value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && !value.contains(QChar(0));
}

[[noreturn]] void refuse(const RequestOptions &options, const QString &message)
{
    throw HttpError(HttpErrorKind::unknown, options, message);
}

QByteArray encodeBody(const RequestOptions &options)
{
    switch (options.data.kind()) {
    case RequestBody::Kind::json:
        return QByteArray::fromStdString(options.data.json().dump());
    case RequestBody::Kind::raw:
        return options.data.rawBody().bytes;
    case RequestBody::Kind::form:
        return options.data.form().encode();
    case RequestBody::Kind::none:
        break;
    }
    return {};
}

} // namespace

QString RequestEncoder::contentTypeFor(const RequestOptions &options)
{
    const RequestBody &data = options.data;
    // A form wins even over an explicit header, since the receiver can split the body only by the
    // form's own boundary.
    if (data.kind() == RequestBody::Kind::form)
        return data.form().contentType();
    if (const auto explicitType = options.headers.get(kContentType))
        return *explicitType;
    if (data.kind() == RequestBody::Kind::raw && !data.rawBody().contentType.isEmpty())
        return data.rawBody().contentType;
    // Placed after the header lookup on purpose: a request without a body still sends a
    // Content-Type set as a header, but never the fallback from options.contentType.
    if (data.kind() == RequestBody::Kind::none)
        return {};
    if (!options.contentType.isEmpty())
        return options.contentType;
    return data.kind() == RequestBody::Kind::json ? QStringLiteral("application/json") : QString();
}

EncodedRequest RequestEncoder::encode(const RequestOptions &options, bool followRedirects, int maxRedirects)
{
    const QUrl url = options.uri();
    const QString scheme = url.scheme().toLower();
    // A relative path with an empty base URL ends here too, as it has no host.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        refuse(options, QStringLiteral("请求地址无效"));
    // Upper case matters further on, where the session compares verbs exactly: "get" becomes
    // "GET".
    const QString method = options.method.toUpper();
    if (!isToken(method))
        refuse(options, QStringLiteral("请求方法无效"));

    EncodedRequest encoded;
    encoded.request.url = url;
    encoded.request.verb = method.toLatin1();
    for (const auto &[name, value] : options.headers.entries()) {
        if (!isToken(name) || !isSafeHeaderValue(value))
            refuse(options, QStringLiteral("请求头无效：") + name);
        // Content-Type is held back here and added once below, so a header set by the caller
        // cannot stand beside a form's type.
        if (name.compare(kContentType, Qt::CaseInsensitive) != 0)
            encoded.request.headers.append({name.toLatin1(), value.toUtf8()});
    }
    const QString contentType = contentTypeFor(options);
    // The type may come from a raw body or from options.contentType, which the loop above has not
    // checked.
    if (!isSafeHeaderValue(contentType))
        refuse(options, QStringLiteral("请求头无效：") + kContentType);
    if (!contentType.isEmpty())
        encoded.request.headers.append({QByteArray(kContentType.latin1(), kContentType.size()), contentType.toUtf8()});

    // Qt follows redirects unless told otherwise, so the policy is always set explicitly.
    encoded.request.redirects
        = followRedirects ? network_module::RedirectPolicy::noLessSafe : network_module::RedirectPolicy::manual;
    encoded.request.maxRedirects = qMax(0, maxRedirects);
    // Cookies have no place in this API's protocol; a shared jar would carry them from one account to the next.
    encoded.request.noCookies = true;

    // The kind decides, not the size: a raw body of zero bytes still counts as a body.
    encoded.request.hasBody = !options.data.isNone();
    try {
        encoded.request.body = encodeBody(options);
    } catch (const Json::exception &) {
        // A JSON text holding invalid UTF-8 cannot be written.
        refuse(options, QStringLiteral("请求体无效"));
    }
    return encoded;
}
