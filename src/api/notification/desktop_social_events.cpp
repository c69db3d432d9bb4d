/*
 * Reads the user's social event stream from the server, a page at a time or one event by its
 * sequence, and turns pages into checked records. A page reply goes through
 * DesktopSocialPage::decode, which passes each item to DesktopSocialEvent::fromJson; one bad item
 * throws and so fails the whole page. The repository holds just the client and keeps no position
 * in the stream, so the caller carries it from call to call and passes it as after.
 */
#include "api/notification/desktop_social_events.h"

#include "api/client/api_decoders.h"
#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <QSet>

namespace {

constexpr QLatin1StringView kDesktopSocialPath("/me/desktop-social-notifications");

// Built on the first call and shared from then on. fromJson rejects a type that is not listed
// here, and with it the page that holds it, so a new kind of event has to be added to this set
// before it can be read.
const QSet<QString> &knownEventTypes()
{
    static const QSet<QString> types { QStringLiteral("friend.request"), QStringLiteral("friend.accepted"),
        QStringLiteral("group.invitation"), QStringLiteral("group.application"), QStringLiteral("group.approved"),
        QStringLiteral("group.transfer"), QStringLiteral("group.admin") };
    return types;
}

// A key that findPresent does not find gives a null QString; for a sequence or a type that then
// fails the check in fromJson.
QString presentText(const Json &object, std::string_view key)
{
    const Json *value = JsonRead::findPresent(object, key);
    return value ? JsonRead::textForm(*value) : QString();
}

class NetworkDesktopSocialNotificationRepository final : public DesktopSocialNotificationRepository {
public:
    explicit NetworkDesktopSocialNotificationRepository(std::shared_ptr<NetworkClient> client)
        : m_client(std::move(client))
    {
    }

    QCoro::Task<DesktopSocialPage> fetchPage(std::optional<QString> after, CancelTokenPtr cancelToken) override
    {
        NetworkRequestArgs args;
        if (after)
            args.queryParameters["after"] = after->toStdString();
        args.queryParameters["limit"] = kPageLimit;
        args.cancelToken = std::move(cancelToken);
        // The local copy lives in the coroutine's frame, so the client stays alive across the
        // suspension even if this repository is destroyed meanwhile.
        const std::shared_ptr<NetworkClient> client = m_client;
        auto request = client->get<DesktopSocialPage>(
            kDesktopSocialPath, [](const Json &data) { return DesktopSocialPage::decode(data); }, std::move(args));
        co_return co_await std::move(request);
    }

    // The reply has to be an object but is handed back undecoded, so checking its fields is left
    // to the caller.
    QCoro::Task<Json> fetchEvent(QString sequence, CancelTokenPtr cancelToken) override
    {
        NetworkRequestArgs args;
        args.cancelToken = std::move(cancelToken);
        const std::shared_ptr<NetworkClient> client = m_client;
        auto request = client->get<Json>(kDesktopSocialPath + QLatin1Char('/') + sequence,
            [](const Json &data) { return ApiDecoders::object(data); }, std::move(args));
        co_return co_await std::move(request);
    }

private:
    std::shared_ptr<NetworkClient> m_client;
};

} // namespace

// Works on the characters and not on a parsed number, so no length can overflow. "42" and "007"
// pass; "000", "+5" and "1.5" fail, and so does an empty text, because the loop never sets
// nonZero.
bool isDesktopSequence(const QString &text)
{
    bool nonZero = false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        nonZero = nonZero || c != QLatin1Char('0');
    }
    return nonZero;
}

QString DesktopSocialEvent::category() const
{
    return eventType.startsWith(QStringLiteral("friend.")) ? QStringLiteral("friend") : QStringLiteral("group");
}

DesktopSocialEvent DesktopSocialEvent::fromJson(const Json &object)
{
    DesktopSocialEvent event;
    event.sequence = presentText(object, "sequence");
    event.eventType = presentText(object, "event_type");
    if (!isDesktopSequence(event.sequence) || !knownEventTypes().contains(event.eventType))
        throw JsonFormatError("Invalid desktop event");
    // Values are copied as received, a JSON null included; a key the object lacks stays absent
    // from refresh.
    for (const char *key : { "destination", "group_id" }) {
        if (const auto found = object.find(key); found != object.end())
            event.refresh[key] = *found;
    }
    const Json *notify = JsonRead::find(object, "notify");
    // Just a JSON true asks for an alert; 1 or "true" leaves it off.
    event.notify = notify && notify->is_boolean() && notify->get<bool>();
    return event;
}

DesktopSocialPage DesktopSocialPage::decode(const Json &data)
{
    const Json &object = ApiDecoders::object(data);
    const Json *items = JsonRead::find(object, "items");
    if (!items || !items->is_array())
        throw JsonFormatError("Invalid desktop event");
    DesktopSocialPage page;
    for (const Json &item : *items) {
        if (!item.is_object())
            throw JsonFormatError("Invalid desktop event");
        page.items.append(DesktopSocialEvent::fromJson(item));
    }
    page.nextCursor = presentText(object, "next_cursor");
    const Json *more = JsonRead::find(object, "has_more");
    page.hasMore = more && more->is_boolean() && more->get<bool>();
    return page;
}

const Provider<std::shared_ptr<DesktopSocialNotificationRepository>> desktopSocialNotificationRepositoryProvider(
    "desktopSocialNotificationRepositoryProvider", [](Ref &ref) -> std::shared_ptr<DesktopSocialNotificationRepository> {
        return std::make_shared<NetworkDesktopSocialNotificationRepository>(ref.watch(networkClientProvider));
    });
