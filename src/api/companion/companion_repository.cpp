/*
 * Turns companion operations into HTTP calls on the shared network client. An operation builds a
 * path, and where needed a query or a body, then passes them with a reader to read, page or write,
 * which fetch a Json through readData or writeData and decode it afterwards. Operations that want
 * no data go through command, except removeCalendar, which sends its own DELETE. The shared state
 * is one const Guard, which a request copies before it suspends, so the repository itself may be
 * destroyed while an answer is on its way.
 */
#include "api/companion/companion_repository.h"

#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/network_client.h"
#include "api/companion/companion_account.h"
#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_catalogue.h"
#include "api/companion/companion_product.h"
#include "api/companion/companion_staff.h"
#include "api/companion/companion_status.h"
#include "utils/json_read.h"

#include <QUrl>

// What a request still needs once it has suspended. Requests hold it by shared pointer, so the
// client outlives the repository until the last of them ends.
struct CompanionRepository::Guard final {
    std::shared_ptr<NetworkClient> client;
    SessionCheck sessionCheck;
    CancelTokenPtr cancelToken;
};

namespace {

// Prefix of first-version paths only; second-version ones get theirs in companionSecondVersionUrl.
constexpr QLatin1StringView kCompanionBasePath("/companion");
constexpr int kCompanionBookingsPageSize = 20;

// A missing check counts as an ended session, so a repository built without one refuses its reads.
// The error has the type cancelled, which lets callers tell it from a failed request.
void requireCompanionSession(const CompanionRepository::SessionCheck &check)
{
    if (!check || !check())
        throw ApiException(ApiExceptionType::cancelled, QString::fromUtf16(CompanionRepository::kSessionEnded));
}

// The decoder that readData and writeData give the client; the readers run later, on what it
// returned.
Json companionDataObject(const Json &data)
{
    return ApiDecoders::object(data);
}

// "/bookings/" + the id as one segment + rest.
QString bookingPath(const QString &bookingId, const QString &rest)
{
    // Only the id is encoded. The rest is appended as it stands, so it must bring its own leading
    // slash and be valid path text: "a/b" with "/messages" gives "/bookings/a%2Fb/messages".
    return QStringLiteral("/bookings/") + companionPathSegment(bookingId) + rest;
}

} // namespace

// For a base path "/api/v1//" and the path "/status": the slashes are cut and one is put back,
// giving "/api/v1/"; chopping it leaves "/api/v1"; keeping all up to the last slash leaves
// "/api/", and the result is "/api/v2/companion/status".
QString companionSecondVersionUrl(const QString &base, const QString &path)
{
    QString head = base;
    while (head.endsWith(u'/'))
        head.chop(1);
    QUrl url(head + u'/');
    // "../v2/companion" + path resolved against the base: the last segment of the base ("v1") gives way.
    QString basePath = url.path(QUrl::FullyEncoded);
    // Without this the last slash would be the trailing one, and the version segment would stay in
    // the path.
    basePath.chop(1);
    basePath = basePath.left(basePath.lastIndexOf(u'/') + 1);
    // TolerantMode takes the path as already encoded. The default DecodedMode would turn the "%"
    // of an encoded id into "%25" and so address another record.
    url.setPath(basePath + QStringLiteral("v2/companion") + path, QUrl::TolerantMode);
    return url.toString(QUrl::FullyEncoded);
}

CompanionRepository::CompanionRepository(
    std::shared_ptr<NetworkClient> client, SessionCheck sessionCheck, CancelTokenPtr cancelToken)
    : m_guard(
        std::make_shared<const Guard>(Guard { std::move(client), std::move(sessionCheck), std::move(cancelToken) }))
{
}

// The first version yields a relative path for the client to resolve, the second a whole URL,
// because it lies beside the API base and not below it.
QString CompanionRepository::companionUrl(const QString &path, bool v2) const
{
    if (!v2)
        return kCompanionBasePath + path;
    return companionSecondVersionUrl(m_guard->client->apiBaseUrl(), path);
}

// No key is made up here: a caller that repeats a write has to pass the same key again for the two
// to be recognised as one.
RequestOverrides CompanionRepository::idempotency(const QString &key)
{
    RequestOverrides options;
    options.headers.set(QStringLiteral("Idempotency-Key"), key);
    return options;
}

QCoro::Task<Json> CompanionRepository::readData(QString path, CompanionReadOptions options) const
{
    // The guard, not this: the repository may be retired while the answer travels.
    const std::shared_ptr<const Guard> guard = m_guard;
    // Throws before anything is sent; as this is a coroutine, the caller meets the exception when
    // awaiting the task.
    requireCompanionSession(guard->sessionCheck);
    NetworkRequestArgs args;
    args.queryParameters = std::move(options.query);
    args.cancelToken = guard->cancelToken;
    // companionUrl is the last use of this; after the co_await below only the local guard may be
    // touched.
    auto reading = guard->client->get<Json>(companionUrl(path, options.v2), companionDataObject, std::move(args));
    Json data = co_await std::move(reading);
    // The session can end while the answer travels, and an answer that still arrives belongs to
    // the former session, so it is dropped here instead of being returned.
    requireCompanionSession(guard->sessionCheck);
    co_return data;
}

// Takes neither the session check nor the cancel token: a write abandoned halfway may already have
// taken effect on the server, so it runs to its end even when the session is over.
QCoro::Task<Json> CompanionRepository::writeData(QString path, Json body, QString idempotencyKey, bool v2) const
{
    const std::shared_ptr<const Guard> guard = m_guard;
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options = idempotency(idempotencyKey);
    auto writing = guard->client->post<Json>(companionUrl(path, v2), companionDataObject, std::move(args));
    Json data = co_await std::move(writing);
    co_return data;
}

// Knows the first API version only. The answer's data is not decoded, so a caller that needs the
// new state has to read it again.
QCoro::Task<void> CompanionRepository::command(QString path, Json body, QString idempotencyKey) const
{
    const std::shared_ptr<const Guard> guard = m_guard;
    auto sending = guard->client->postEmpty(
        kCompanionBasePath + path, RequestBody(std::move(body)), idempotency(idempotencyKey));
    co_await std::move(sending);
}

QCoro::Task<CompanionStatus> CompanionRepository::status() const
{
    // The reader runs in decode, once the data has arrived, so what it throws is reported like any
    // other decoding failure. The type is spelled out because it cannot be deduced from a function
    // pointer passed as a Reader.
    return read<CompanionStatus>(QStringLiteral("/status"), &CompanionStatus::fromJson);
}

QCoro::Task<CompanionPage<CompanionProduct>> CompanionRepository::products() const
{
    return page<CompanionProduct>(QStringLiteral("/products"), &CompanionProduct::fromJson);
}

QCoro::Task<CompanionProduct> CompanionRepository::product(QString id) const
{
    return read<CompanionProduct>(QStringLiteral("/products/") + companionPathSegment(id), &CompanionProduct::fromJson);
}

QCoro::Task<CompanionPage<CompanionProduct>> CompanionRepository::demandOptions() const
{
    return page<CompanionProduct>(QStringLiteral("/demand-options"), &CompanionProduct::fromJson);
}

QCoro::Task<CompanionDirectDemandOptions> CompanionRepository::directDemandOptions() const
{
    return read<CompanionDirectDemandOptions>(
        QStringLiteral("/direct-demand-options"), &CompanionDirectDemandOptions::fromJson);
}

QCoro::Task<CompanionQuote> CompanionRepository::quote(Json body, QString key) const
{
    return write<CompanionQuote>(QStringLiteral("/quotes"), std::move(body), std::move(key), &CompanionQuote::fromJson);
}

QCoro::Task<CompanionQuote> CompanionRepository::demandQuote(Json body, QString key) const
{
    return write<CompanionQuote>(
        QStringLiteral("/demand-quotes"), std::move(body), std::move(key), &CompanionQuote::fromJson);
}

QCoro::Task<CompanionQuote> CompanionRepository::directDemandQuote(Json body, QString key) const
{
    return write<CompanionQuote>(
        QStringLiteral("/direct-demand-quotes"), std::move(body), std::move(key), &CompanionQuote::fromJson);
}

QCoro::Task<CompanionQuote> CompanionRepository::directDemandQuoteV2(Json body, QString key) const
{
    // The final true selects the second API version; path and result type are those of
    // directDemandQuote.
    return write<CompanionQuote>(
        QStringLiteral("/direct-demand-quotes"), std::move(body), std::move(key), &CompanionQuote::fromJson, true);
}

QCoro::Task<CompanionBooking> CompanionRepository::createBooking(Json body, QString key) const
{
    return write<CompanionBooking>(
        QStringLiteral("/bookings"), std::move(body), std::move(key), &CompanionBooking::fromJson);
}

QCoro::Task<CompanionPage<CompanionBooking>> CompanionRepository::bookings(
    QString scope, std::optional<QString> cursor, std::optional<QString> statusGroup) const
{
    CompanionReadOptions options;
    options.query["scope"] = JsonRead::toStd(scope);
    options.query["limit"] = kCompanionBookingsPageSize;
    // "all" is a choice of the caller, not a value for the server, so it is left out just as a
    // missing group is.
    if (statusGroup && *statusGroup != QStringLiteral("all"))
        options.query["status_group"] = JsonRead::toStd(*statusGroup);
    if (cursor)
        options.query["cursor"] = JsonRead::toStd(*cursor);
    return page<CompanionBooking>(QStringLiteral("/bookings"), &CompanionBooking::fromJson, std::move(options));
}

// The empty rest gives the bare "/bookings/" and id. The single booking comes from the second API
// version, while the list above comes from the first.
QCoro::Task<CompanionBooking> CompanionRepository::booking(QString id) const
{
    CompanionReadOptions options;
    options.v2 = true;
    return read<CompanionBooking>(
        bookingPath(id, {}), &CompanionBooking::fromJson, std::move(options));
}

// The action becomes the last path segment without encoding, so it must be plain path text such as
// "messages".
QCoro::Task<void> CompanionRepository::bookingAction(QString bookingId, QString action, Json body, QString key) const
{
    return command(bookingPath(bookingId, u'/' + action), std::move(body), std::move(key));
}

// The text is sent unchanged, neither trimmed nor checked for being empty. The stored message is
// not returned; messages reads it.
QCoro::Task<void> CompanionRepository::sendMessage(QString bookingId, QString text, QString key) const
{
    Json body = Json::object();
    body["text"] = JsonRead::toStd(text);
    return bookingAction(std::move(bookingId), QStringLiteral("messages"), std::move(body), std::move(key));
}

QCoro::Task<CompanionPage<CompanionMessage>> CompanionRepository::messages(
    QString bookingId, std::optional<QString> cursor) const
{
    CompanionReadOptions options;
    if (cursor)
        options.query["cursor"] = JsonRead::toStd(*cursor);
    return page<CompanionMessage>(bookingPath(bookingId, QStringLiteral("/messages")), &CompanionMessage::fromJson,
        std::move(options));
}

QCoro::Task<CompanionPage<CompanionChange>> CompanionRepository::changes(QString bookingId) const
{
    return page<CompanionChange>(bookingPath(bookingId, QStringLiteral("/changes")), &CompanionChange::fromJson);
}

// A POST although it fetches something, so it needs a key and follows the rules of writes: the end
// of the session does not stop it.
QCoro::Task<CompanionCode> CompanionRepository::code(
    QString bookingId, qint64 expectedVersion, QString action, QString key) const
{
    Json body = Json::object();
    body["expected_version"] = expectedVersion;
    body["action"] = JsonRead::toStd(action);
    return write<CompanionCode>(bookingPath(bookingId, QStringLiteral("/confirmation-code")), std::move(body),
        std::move(key), &CompanionCode::fromJson);
}

QCoro::Task<CompanionPayment> CompanionRepository::payment(QString attemptId) const
{
    return read<CompanionPayment>(
        QStringLiteral("/payment-attempts/") + companionPathSegment(attemptId), &CompanionPayment::fromJson);
}

QCoro::Task<CompanionPage<CompanionCancellationRequest>> CompanionRepository::cancellationRequests(
    QString bookingId) const
{
    return page<CompanionCancellationRequest>(
        bookingPath(bookingId, QStringLiteral("/cancellation-requests")), &CompanionCancellationRequest::fromJson);
}

// Shares its path with cancellationRequests: GET lists the requests, POST adds one.
QCoro::Task<CompanionCancellationRequest> CompanionRepository::requestCancellation(
    QString bookingId, Json body, QString key) const
{
    return write<CompanionCancellationRequest>(bookingPath(bookingId, QStringLiteral("/cancellation-requests")),
        std::move(body), std::move(key), &CompanionCancellationRequest::fromJson);
}

// Addressed by the request's own id, not the booking's: "r1" gives
// "/cancellation-requests/r1/decisions".
QCoro::Task<CompanionCancellationRequest> CompanionRepository::decideCancellation(
    QString requestId, Json body, QString key) const
{
    return write<CompanionCancellationRequest>(
        QStringLiteral("/cancellation-requests/") + companionPathSegment(requestId) + QStringLiteral("/decisions"),
        std::move(body), std::move(key), &CompanionCancellationRequest::fromJson);
}

QCoro::Task<CompanionProvider> CompanionRepository::provider() const
{
    CompanionReadOptions options;
    options.v2 = true;
    return read<CompanionProvider>(
        QStringLiteral("/provider/profile"), &CompanionProvider::fromJson, std::move(options));
}

// The range goes out as given, with no check that from precedes to. This read uses the second API
// version, the two calendar writes below the first.
QCoro::Task<CompanionPage<CompanionCalendarEntry>> CompanionRepository::calendar(Instant from, Instant to) const
{
    CompanionReadOptions options;
    options.v2 = true;
    options.query["from"] = JsonRead::toStd(from.toIsoUtc());
    options.query["to"] = JsonRead::toStd(to.toIsoUtc());
    return page<CompanionCalendarEntry>(
        QStringLiteral("/provider/calendar"), &CompanionCalendarEntry::fromJson, std::move(options));
}

QCoro::Task<void> CompanionRepository::addAvailableDateRange(QString startDate, QString endDate, QString key) const
{
    Json body = Json::object();
    body["start_date"] = JsonRead::toStd(startDate);
    body["end_date"] = JsonRead::toStd(endDate);
    return command(QStringLiteral("/provider/calendar/date-ranges"), std::move(body), std::move(key));
}

// Cannot use command, which only posts, so it repeats the same steps for a DELETE with a body:
// guard copy, key, no cancel token.
QCoro::Task<void> CompanionRepository::removeCalendar(QString entryId, qint64 expectedVersion, QString key) const
{
    const std::shared_ptr<const Guard> guard = m_guard;
    Json body = Json::object();
    body["expected_version"] = expectedVersion;
    NetworkRequestArgs args;
    args.data = RequestBody(std::move(body));
    args.options = idempotency(key);
    auto sending = guard->client->deleteRequest<Json>(
        kCompanionBasePath + QStringLiteral("/provider/calendar/") + companionPathSegment(entryId),
        [](const Json &) { return Json(); }, std::move(args));
    (void)co_await std::move(sending);
}

QCoro::Task<CompanionAccount> CompanionRepository::account() const
{
    return read<CompanionAccount>(QStringLiteral("/benefits/account"), &CompanionAccount::fromJson);
}

// Call it once per id: encoding twice turns "a%2Fb" into "a%252Fb". The encoded bytes are pure
// ASCII, so fromLatin1 loses nothing.
QString companionPathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

// Call it only inside a catch block, as decode does; elsewhere current_exception is null. Being
// defined here, it lets the header's templates do with a forward declaration of NetworkClient.
void companionRethrowDecodeFailure()
{
    NetworkClient::rethrowDecodeFailure(std::current_exception());
}
