#pragma once

#include "api/companion/companion_page.h"
#include "async/cancel_token.h"
#include "platform/http/request_overrides.h"
#include "utils/json.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class NetworkClient;
class Instant;
struct CompanionAccount;
struct CompanionBooking;
struct CompanionCalendarEntry;
struct CompanionCancellationRequest;
struct CompanionChange;
struct CompanionCode;
struct CompanionDirectDemandOptions;
struct CompanionMessage;
struct CompanionPayment;
struct CompanionProduct;
struct CompanionProvider;
struct CompanionQuote;
struct CompanionStatus;

// Where a companion read goes: query parameters in order, and the API version.
struct CompanionReadOptions final {
    Json query = Json::object();
    bool v2 = false;
};

// The one REST interface of the companion service, over the shared network client. Reads check that the session
// this instance was built for is still current before sending and after the answer ("登录会话已结束" otherwise)
// and share one cancel token, so retiring the instance ends them all. Writes carry the caller's
// "Idempotency-Key" and are never stopped: their outcome is settled by reading again.
class CompanionRepository final {
public:
    using SessionCheck = std::function<bool()>;
    template<typename T> using Reader = std::function<T(const Json &)>;

    static constexpr const char16_t *kSessionEnded = u"登录会话已结束";

    CompanionRepository(std::shared_ptr<NetworkClient> client, SessionCheck sessionCheck, CancelTokenPtr cancelToken);

    // GET of a companion path; the data must be an object, turned into a T by reader.
    template<typename T> QCoro::Task<T> read(QString path, Reader<T> reader, CompanionReadOptions options = {}) const;
    // GET of a companion list page.
    template<typename T>
    QCoro::Task<CompanionPage<T>> page(QString path, Reader<T> reader, CompanionReadOptions options = {}) const;
    // POST of body with the key; the data must be an object, turned into a T by reader.
    template<typename T>
    QCoro::Task<T> write(QString path, Json body, QString idempotencyKey, Reader<T> reader, bool v2 = false) const;
    // POST of body to "/companion" + path with the key; the envelope must report success, its data is ignored.
    [[nodiscard]] QCoro::Task<void> command(QString path, Json body, QString idempotencyKey) const;
    [[nodiscard]] static RequestOverrides idempotency(const QString &key);

    [[nodiscard]] QCoro::Task<CompanionStatus> status() const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionProduct>> products() const;
    [[nodiscard]] QCoro::Task<CompanionProduct> product(QString id) const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionProduct>> demandOptions() const;
    [[nodiscard]] QCoro::Task<CompanionDirectDemandOptions> directDemandOptions() const;
    // The pricing writes; bodies are built by the reservation and demand screens.
    [[nodiscard]] QCoro::Task<CompanionQuote> quote(Json body, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionQuote> demandQuote(Json body, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionQuote> directDemandQuote(Json body, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionQuote> directDemandQuoteV2(Json body, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionBooking> createBooking(Json body, QString key) const;
    // "scope", "limit" 20, "status_group" (none for "all"), "cursor", in this order.
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionBooking>> bookings(
        QString scope, std::optional<QString> cursor, std::optional<QString> statusGroup = std::nullopt) const;
    // Second API version.
    [[nodiscard]] QCoro::Task<CompanionBooking> booking(QString id) const;
    [[nodiscard]] QCoro::Task<void> bookingAction(QString bookingId, QString action, Json body, QString key) const;
    [[nodiscard]] QCoro::Task<void> sendMessage(QString bookingId, QString text, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionMessage>> messages(
        QString bookingId, std::optional<QString> cursor) const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionChange>> changes(QString bookingId) const;
    [[nodiscard]] QCoro::Task<CompanionCode> code(
        QString bookingId, qint64 expectedVersion, QString action, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionPayment> payment(QString attemptId) const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionCancellationRequest>> cancellationRequests(
        QString bookingId) const;
    [[nodiscard]] QCoro::Task<CompanionCancellationRequest> requestCancellation(
        QString bookingId, Json body, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionCancellationRequest> decideCancellation(
        QString requestId, Json body, QString key) const;
    // The signed-in staff member's profile and calendar (second API version; from and to sent in UTC).
    [[nodiscard]] QCoro::Task<CompanionProvider> provider() const;
    [[nodiscard]] QCoro::Task<CompanionPage<CompanionCalendarEntry>> calendar(Instant from, Instant to) const;
    [[nodiscard]] QCoro::Task<void> addAvailableDateRange(QString startDate, QString endDate, QString key) const;
    // A DELETE that behaves like command: the key, the body {"expected_version"}, the data ignored.
    [[nodiscard]] QCoro::Task<void> removeCalendar(QString entryId, qint64 expectedVersion, QString key) const;
    [[nodiscard]] QCoro::Task<CompanionAccount> account() const;

    // The URL of a companion path: "/companion" + path relative to the API base, or for v2 the same path under
    // "/api/v2/companion" on the base's origin.
    [[nodiscard]] QString companionUrl(const QString &path, bool v2) const;

private:
    struct Guard;

    [[nodiscard]] QCoro::Task<Json> readData(QString path, CompanionReadOptions options) const;
    [[nodiscard]] QCoro::Task<Json> writeData(QString path, Json body, QString idempotencyKey, bool v2) const;
    template<typename T> static T decode(const Json &data, const Reader<T> &reader);

    std::shared_ptr<const Guard> m_guard;
};

// The segment percent-encoded as one path segment ("a/b" gives "a%2Fb").
[[nodiscard]] QString companionPathSegment(const QString &segment);
// "../v2/companion" + path resolved against the base with its trailing "/"s made one: the path under
// "/api/v2/companion" for a base ending in "/api/v1".
[[nodiscard]] QString companionSecondVersionUrl(const QString &base, const QString &path);
// Rethrows a decoding failure as the network client reports it (format and type errors as invalid responses).
[[noreturn]] void companionRethrowDecodeFailure();

template<typename T> T CompanionRepository::decode(const Json &data, const Reader<T> &reader)
{
    try {
        return reader(data);
    } catch (...) {
        companionRethrowDecodeFailure();
    }
}

template<typename T>
QCoro::Task<T> CompanionRepository::read(QString path, Reader<T> reader, CompanionReadOptions options) const
{
    auto reading = readData(std::move(path), std::move(options));
    const Json data = co_await std::move(reading);
    co_return decode(data, reader);
}

template<typename T>
QCoro::Task<CompanionPage<T>> CompanionRepository::page(
    QString path, Reader<T> reader, CompanionReadOptions options) const
{
    auto reading = readData(std::move(path), std::move(options));
    const Json data = co_await std::move(reading);
    const Reader<CompanionPage<T>> pageReader
        = [reader](const Json &json) { return CompanionPage<T>::fromJson(json, reader); };
    co_return decode(data, pageReader);
}

template<typename T>
QCoro::Task<T> CompanionRepository::write(
    QString path, Json body, QString idempotencyKey, Reader<T> reader, bool v2) const
{
    auto writing = writeData(std::move(path), std::move(body), std::move(idempotencyKey), v2);
    const Json data = co_await std::move(writing);
    co_return decode(data, reader);
}
