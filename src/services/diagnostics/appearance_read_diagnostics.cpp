/*
 * Condenses a failed read into one line and keeps the latest lines in a process-wide list.
 * record() has line() build the text from the error's category, its API fields and the source
 * positions found in the stack text, then appends it and trims the list; summary() and lines()
 * read that list. The error's type is found by rethrowing the exception pointer and seeing which
 * handler takes it. Outside values go through a fixed list, a range or a pattern, with "-",
 * "unknown" or "unavailable" standing in for what does not fit. The list has no lock, so its
 * callers must share one thread.
 */
#include "services/diagnostics/appearance_read_diagnostics.h"

#include "api/client/api_exception.h"
#include "platform/channels/platform_channel_error.h"
#include "utils/client_error.h"
#include "utils/json.h"

#include <QDebug>
#include <QRegularExpression>

#include <any>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <variant>

namespace {

// Bounds the pattern matching on a huge stack text; a position beyond the first 16000 UTF-16 units
// is not reported.
constexpr qsizetype kMaxTraceCharacters = 16000;
constexpr int kMaxLocations = 4;

QStringList &recentLines()
{
    static QStringList lines;
    return lines;
}

QString stageName(AppearanceReadStage stage)
{
    return stage == AppearanceReadStage::load ? QStringLiteral("load") : QStringLiteral("refresh");
}

// The name ends up in a report, so only the three known names pass and other text becomes
// "unknown".
QString editorName(const QString &editor)
{
    if (editor == QLatin1String("appearance") || editor == QLatin1String("theme") || editor == QLatin1String("restore"))
        return editor;
    return QStringLiteral("unknown");
}

QString clientErrorCategory(const ClientError &error)
{
    // The domain is tested before the kind, so an Argument error reports "argument" whatever its
    // kind is.
    if (error.domain() == ClientError::Domain::Argument)
        return QStringLiteral("argument");
    switch (error.kind()) {
    case ClientError::Kind::State:
        return QStringLiteral("state");
    case ClientError::Kind::Format:
        return QStringLiteral("format");
    // Listed by name instead of under a default label, so a compiler that checks switches can
    // point out a newly added kind.
    case ClientError::Kind::Storage:
    case ClientError::Kind::Permission:
        break;
    }
    return QStringLiteral("other");
}

struct ApiFields final {
    QString status = QStringLiteral("-");
    QString code = QStringLiteral("-");
    QString trace = QStringLiteral("-");
};

ApiFields apiFields(const std::exception_ptr &error)
{
    ApiFields fields;
    if (!error)
        return fields;
    // An exception_ptr can only be inspected by rethrowing it. An error that is not an
    // ApiException ends in the catch-all and leaves the three fields at "-".
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        // Only the HTTP status range is kept: 404 is printed, while 0 or 700 leaves "-".
        if (api.statusCode() && *api.statusCode() >= 100 && *api.statusCode() <= 599)
            fields.status = QString::number(*api.statusCode());
        // A code of 40401 is printed; -1 or 1000000 leaves "-".
        if (api.code() && *api.code() >= 0 && *api.code() <= 999999)
            fields.code = QString::number(*api.code());
        static const QRegularExpression traceRule(QStringLiteral("^[a-zA-Z0-9_-]{8,64}$"));
        if (api.traceId() && traceRule.match(*api.traceId()).hasMatch())
            fields.trace = *api.traceId();
    } catch (...) {
    }
    return fields;
}

// A source file of the client's own, relative to the source root: "src/" and path characters, then the extension.
const QRegularExpression &ownFileRule()
{
    // The lookbehind refuses a "src/" in the middle of a longer path, so "lib/src/a.cpp" does not
    // match while "(src/a.cpp" does. The lookahead refuses longer extensions such as ".hpp".
    static const QRegularExpression rule(
        QStringLiteral("(?<![A-Za-z0-9_/.])(src/[A-Za-z0-9_/]{1,236}\\.(?:cpp|h))(?![A-Za-z0-9_])"));
    return rule;
}

// Takes the text right after the file name and returns "line:column". ":12:5)" gives "12:5"
// through the first pattern; "?v=3:12:5)" gives the same through the second, which skips the query
// or fragment.
std::optional<QString> positionAfter(QStringView rest)
{
    static const QRegularExpression leading(QStringLiteral("^[: ]+(\\d{1,7}):(\\d{1,7})(?=[?#)\\s]|$)"));
    const auto first = leading.match(rest);
    if (first.hasMatch())
        return first.captured(1) + QLatin1Char(':') + first.captured(2);
    // Without a query or fragment there is no other place to look, so "src/a.cpp:12", which lacks
    // a column, yields nothing.
    if (!rest.startsWith(QLatin1Char('?')) && !rest.startsWith(QLatin1Char('#')))
        return std::nullopt;
    static const QRegularExpression trailing(QStringLiteral(":(\\d{1,7}):(\\d{1,7})(?=[)\\s]|$)"));
    std::optional<QString> last;
    auto matches = trailing.globalMatch(rest);
    // A query may itself hold pairs of numbers, so the last match wins.
    while (matches.hasNext()) {
        const auto match = matches.next();
        last = match.captured(1) + QLatin1Char(':') + match.captured(2);
    }
    return last;
}

} // namespace

QString AppearanceReadDiagnostics::category(const std::exception_ptr &error)
{
    if (!error)
        return QStringLiteral("other");
    try {
        // The first matching handler decides, so a handler for a base type must stay below those
        // for its derived types. Json's out_of_range is not a std::out_of_range, which is why both
        // have a handler. std::bad_cast also takes in std::bad_any_cast.
        std::rethrow_exception(error);
    } catch (const ApiException &api) {
        return QStringLiteral("api_") + apiExceptionTypeName(api.type());
    } catch (const PlatformChannelError &channel) {
        return channel.kind() == PlatformChannelError::Kind::missingHandler ? QStringLiteral("missing_plugin")
                                                                            : QStringLiteral("platform");
    } catch (const ClientError &client) {
        return clientErrorCategory(client);
    } catch (const std::bad_optional_access &) {
        return QStringLiteral("state");
    } catch (const Json::parse_error &) {
        return QStringLiteral("format");
    } catch (const Json::type_error &) {
        return QStringLiteral("type");
    } catch (const std::bad_cast &) {
        return QStringLiteral("type");
    } catch (const std::bad_variant_access &) {
        return QStringLiteral("type");
    } catch (const Json::out_of_range &) {
        return QStringLiteral("range");
    } catch (const std::out_of_range &) {
        return QStringLiteral("range");
    } catch (const std::length_error &) {
        return QStringLiteral("range");
    } catch (const std::invalid_argument &) {
        return QStringLiteral("argument");
    } catch (...) {
        return QStringLiteral("other");
    }
}

QString AppearanceReadDiagnostics::locations(QStringView stackTrace)
{
    const QStringView text = stackTrace.left(kMaxTraceCharacters);
    QStringList entries;
    // Lines without an own file or a full position are skipped and do not count towards the limit
    // of four.
    for (const QStringView line : text.split(QLatin1Char('\n'))) {
        const auto file = ownFileRule().match(line);
        if (!file.hasMatch())
            continue;
        const auto position = positionAfter(line.mid(file.capturedEnd(1)));
        if (!position)
            continue;
        entries << file.captured(1) + QLatin1Char(':') + *position;
        if (entries.size() == kMaxLocations)
            break;
    }
    return entries.isEmpty() ? QStringLiteral("unavailable") : entries.join(QLatin1Char(','));
}

QString AppearanceReadDiagnostics::line(const QString &editor, const std::exception_ptr &error,
    const QString &stackTrace, AppearanceReadStage stage)
{
    // A null error still gives a complete line, with error=other and "-" for the status, code and
    // trace.
    const ApiFields api = apiFields(error);
    return QStringLiteral("[MembershipAppearance] stage=") + stageName(stage) + QStringLiteral(" editor=")
        + editorName(editor) + QStringLiteral(" error=") + category(error) + QStringLiteral(" http=") + api.status
        + QStringLiteral(" code=") + api.code + QStringLiteral(" trace=") + api.trace + QStringLiteral(" locations=")
        + locations(stackTrace);
}

void AppearanceReadDiagnostics::record(const QString &editor, const std::exception_ptr &error,
    const QString &stackTrace, AppearanceReadStage stage)
{
    try {
        // Built before the list is touched, so a failure here leaves the earlier lines as they
        // were.
        const QString entry = line(editor, error, stackTrace, stage);
        QStringList &recent = recentLines();
        recent.append(entry);
        while (recent.size() > kMaxLines)
            recent.removeFirst();
        qDebug().noquote() << entry;
    } catch (...) {
        // Diagnostics never fail the read they describe.
    }
}

QString AppearanceReadDiagnostics::summary()
{
    const QStringList &recent = recentLines();
    return recent.isEmpty() ? QStringLiteral("无近期装扮读取错误") : recent.join(QLatin1Char('\n'));
}

QStringList AppearanceReadDiagnostics::lines()
{
    // Returned by value, so a later record() or clear() does not change the caller's list.
    return recentLines();
}

void AppearanceReadDiagnostics::clear()
{
    recentLines().clear();
}
