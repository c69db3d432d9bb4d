/*
 * Reduces reply fields and a request URL to short display text or a number. message() works in a
 * fixed order: cut, blank out control characters, hide the whole text if it mentions a credential,
 * mask links, phone numbers, e-mail addresses and codes, collapse spaces, then apply the final
 * limit. traceId() and code() accept narrow forms and otherwise give a placeholder or nullopt.
 * Apart from compiled patterns no state is kept, so calls are independent.
 */
#include "services/diagnostics/diagnostic_sanitizer.h"

#include "utils/json_read.h"
#include "utils/regex.h"
#include "utils/text.h"

#include <cmath>

namespace {

// The white space of the server's runtime (which includes U+3000); PCRE2's own \s is ASCII-only here.
constexpr QLatin1StringView kSpace(
    "[\\t\\n\\x{0b}\\f\\r \\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]");

QString replaceAll(QString text, const QRegularExpression &pattern, const QString &replacement)
{
    return text.replace(pattern, replacement);
}

} // namespace

QString DiagnosticSanitizer::message(const Json *value)
{
    const QString unset = QStringLiteral("未返回");
    if (!value || !value->is_string())
        return unset;
    QString text = JsonRead::fromStd(value->get<std::string>());
    if (Text::isBlank(text))
        return unset;
    // Bounds the work of the patterns below; the limit on the shown text comes at the end.
    text = text.left(2048);

    static const QRegularExpression kControls(QStringLiteral(
        "[\\x{00}-\\x{1f}\\x{7f}-\\x{9f}\\x{2028}\\x{2029}\\x{202a}-\\x{202e}\\x{2066}-\\x{2069}]"));
    // Replaced by a space, not removed, so "a\nb" becomes "a b" and words do not run together.
    text = replaceAll(text, kControls, QStringLiteral(" "));

    static const QRegularExpression kCredentialWord(
        QStringLiteral("\\b(?:password|passwd|token|secret|authorization|cookie|access[_-]?key)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Needs its own pattern without \b: an underscore counts as a word character, so the whole
    // word "token" is not found inside "access_token".
    static const QRegularExpression kCredentialField(
        QStringLiteral("access_token|refresh_token|id_token"), QRegularExpression::CaseInsensitiveOption);
    // Masking only the word would leave the value beside it readable, so the whole message goes.
    if (kCredentialWord.match(text).hasMatch() || kCredentialField.match(text).hasMatch())
        return QStringLiteral("[包含凭据信息，已隐藏]");

    // Dropping the leading "[" of kSpace and putting "[^" in front negates the same class.
    const QString notSpace = QStringLiteral("[^") + kSpace.mid(1);
    static const QRegularExpression kLink(
        QStringLiteral("https?://%1+|www\\.%1+").arg(notSpace), QRegularExpression::CaseInsensitiveOption);
    // Links go first, so a number or address inside a URL disappears with it.
    text = replaceAll(text, kLink, QStringLiteral("[链接已隐藏]"));
    // The word boundaries leave longer digit runs alone, such as a 16-digit order number.
    static const QRegularExpression kPhone(QStringLiteral("\\b1[3-9][0-9]{9}\\b"));
    text = replaceAll(text, kPhone, QStringLiteral("[手机号已隐藏]"));
    static const QRegularExpression kEmail(QStringLiteral("[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}"));
    text = replaceAll(text, kEmail, QStringLiteral("[邮箱已隐藏]"));
    // "验证码：123456" becomes "验证码[已隐藏]"; the separator and the spaces around it are optional.
    static const QRegularExpression kCode(
        QStringLiteral("(?:验证码|短信码|校验码)%1*[:：=]?%1*[0-9]{4,8}").arg(kSpace));
    text = replaceAll(text, kCode, QStringLiteral("验证码[已隐藏]"));
    static const QRegularExpression kRuns(kSpace + QLatin1Char('+'));
    text = Text::trim(replaceAll(text, kRuns, QStringLiteral(" ")));
    // A text of control characters has turned into spaces by now, so emptiness is tested again.
    if (text.isEmpty())
        return unset;
    // Counted in code points so that the cut does not split a surrogate pair; 300 become 256 plus
    // "…".
    if (Text::codePointLength(text) > 256)
        text = Text::truncateCodePoints(text, 256) + QStringLiteral("…");
    return text;
}

QString DiagnosticSanitizer::path(const QUrl &url)
{
    if (!url.isValid())
        return QStringLiteral("路径不可用");
    static const QRegularExpression kControls(QStringLiteral("[\\x{00}-\\x{1f}\\x{7f}]"));
    // QUrl::path() leaves out the query and the fragment, so request parameters do not reach the
    // report.
    QString text = url.path(QUrl::FullyEncoded).remove(kControls);
    if (text.isEmpty())
        return QStringLiteral("/");
    if (text.size() > 512)
        text = text.left(512) + QStringLiteral("…");
    return text;
}

QString DiagnosticSanitizer::traceId(const Json &body)
{
    const Json *value = JsonRead::find(body, "trace_id");
    // "traceId" is consulted only when "trace_id" is missing or null; an empty "trace_id" counts
    // as not returned.
    if (!value || value->is_null())
        value = JsonRead::find(body, "traceId");
    if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string &>().empty()))
        return QStringLiteral("未返回");
    static const QRegularExpression kPlain = Regex::anchored(QStringLiteral("[a-zA-Z0-9_-]{1,80}"));
    if (value->is_string()) {
        const QString text = JsonRead::fromStd(value->get<std::string>());
        if (kPlain.match(text).hasMatch())
            return text;
    }
    // Reached by ids that are not text as well, so a numeric id is hidden.
    return QStringLiteral("[已隐藏]");
}

std::optional<qint64> DiagnosticSanitizer::code(const Json *value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_integer())
        return JsonRead::toInt(*value);
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // 40401.0 gives 40401 and 1.5 gives nothing. The bound lies just below the qint64 limit,
        // since casting a larger double would be undefined.
        if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return static_cast<qint64>(number);
        return std::nullopt;
    }
    if (value->is_string()) {
        // Twelve digits always fit a qint64, so the conversion below cannot overflow.
        static const QRegularExpression kDigits = Regex::anchored(QStringLiteral("-?[0-9]{1,12}"));
        const QString text = JsonRead::fromStd(value->get<std::string>());
        if (kDigits.match(text).hasMatch())
            return text.toLongLong();
    }
    return std::nullopt;
}
