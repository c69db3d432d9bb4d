/*
 * Sends the purchase requests over the network client and returns decoded records. Each call
 * builds a path, lets route() add the prefix of the configured payment API, and hands the matching
 * decoder to the client. Writes carry a PurchaseCommand, whose operation id goes out both in the
 * body and as the idempotency key. Under the Apple v3 routing, commands and orders with the fixed
 * window policy use parallel paths that start with "/windowed".
 */
#include "api/membership/membership_purchase_repository.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "providers/ref.h"
#include "utils/json_read.h"
#include "utils/text.h"

namespace {

// Encodes the id so that it stays one path segment: a slash in it must not open a new one.
QString purchasePathId(const QString &id)
{
    return Text::encodeUriComponent(id);
}

// Starts from an object so that no versions give {} rather than null. If a name occurs twice, the
// later version replaces the earlier.
Json purchaseLegalVersionsJson(const MembershipTextMap &versions)
{
    Json object = Json::object();
    for (const auto &[name, version] : versions)
        object[JsonRead::toStd(name)] = JsonRead::toStd(version);
    return object;
}

// Takes the first entry of that name, and none if the list lacks it.
std::optional<QString> purchaseLegalVersion(const MembershipTextMap &versions, QStringView name)
{
    for (const auto &[key, version] : versions) {
        if (key == name)
            return version;
    }
    return std::nullopt;
}

// The key equals the "operation_id" in the payload, so sending the same command again repeats
// both. A retry must reuse the command rather than build one with a new id.
NetworkRequestArgs purchaseWriteArgs(const PurchaseCommand &command)
{
    NetworkRequestArgs args;
    args.data = command.payload();
    args.options.headers.set(QStringLiteral("Idempotency-Key"), command.operationId());
    return args;
}

// A well-formed reply about a different order is refused, so callers cannot act on the wrong one.
// With mustBeWindowed, an order lacking the fixed window policy is refused as well.
MembershipPurchaseOrder decodeOrderOf(const Json &data, const QString &orderId, bool mustBeWindowed)
{
    MembershipPurchaseOrder order = MembershipPurchaseOrder::decode(data);
    if (order.orderId != orderId || (mustBeWindowed && !isFixedWindowIntentPolicy(order.intentPolicy)))
        throwMembershipPaymentDataError();
    return order;
}

} // namespace

// A payload that is no object is replaced by an empty one, as a member cannot be set on an array
// or a text. The id is then written from m_operationId, the parameter having been moved from, and
// overrides any "operation_id" the payload brought.
PurchaseCommand::PurchaseCommand(QString operationId, Json payload)
    : m_operationId(std::move(operationId))
    , m_payload(payload.is_object() ? std::move(payload) : Json::object())
{
    m_payload["operation_id"] = JsonRead::toStd(m_operationId);
}

bool PurchaseCommand::windowed() const
{
    const Json *policy = JsonRead::findPresent(m_payload, "intent_policy");
    // The type is tested before get(), which would throw on a policy that is not a string.
    return policy && policy->is_string() && policy->get<std::string>() == kFixedWindowIntentPolicy;
}

NetworkMembershipPurchaseRepository::NetworkMembershipPurchaseRepository(
    std::shared_ptr<NetworkClient> client, MembershipPurchaseRouting routing)
    : m_client(std::move(client))
    , m_routing(routing)
{
}

// Apple v3 wins if both flags are set. "/me/membership" becomes
// "/payments/apple/v3/me/membership", or "/payments/android/v1/me/membership", or stays as it is
// when neither flag is set.
QString NetworkMembershipPurchaseRepository::route(const QString &path) const
{
    if (m_routing.appleV3)
        return QStringLiteral("/payments/apple/v3") + path;
    if (m_routing.android)
        return QStringLiteral("/payments/android/v1") + path;
    return path;
}

QCoro::Task<MembershipStatus> NetworkMembershipPurchaseRepository::loadMembership()
{
    // The environment of the statement the client attached to this one request, told just before decoding.
    auto environment = std::make_shared<std::optional<QString>>();
    NetworkRequestArgs args;
    // The callback and the decoder share one holder, because the value arrives after both lambdas
    // were made. The decoder reads it when it runs; if the callback never ran, the environment is
    // empty. Each call has its own holder, so concurrent loads do not mix.
    args.onAppleDisplayEnvironment = [environment](const std::optional<QString> &shown) { *environment = shown; };
    auto reading = m_client->request<MembershipStatus>(route(QStringLiteral("/me/membership")),
        [environment](const Json &data) { return MembershipStatus::decode(data, *environment); }, QStringLiteral("GET"),
        std::move(args));
    co_return co_await std::move(reading);
}

QCoro::Task<PurchaseCatalog> NetworkMembershipPurchaseRepository::loadCatalog(std::optional<MembershipTextMap> legalVersions)
{
    NetworkRequestArgs args;
    // The versions matter only to the Apple v3 API and are ignored elsewhere. Each is sent on its
    // own, so a list with just "terms" yields one query parameter.
    if (m_routing.appleV3 && legalVersions) {
        if (const auto terms = purchaseLegalVersion(*legalVersions, u"terms"))
            args.queryParameters["terms_version"] = JsonRead::toStd(*terms);
        if (const auto privacy = purchaseLegalVersion(*legalVersions, u"privacy"))
            args.queryParameters["privacy_version"] = JsonRead::toStd(*privacy);
    }
    auto reading = m_client->get<PurchaseCatalog>(
        route(QStringLiteral("/membership/catalog")), &PurchaseCatalog::decode, std::move(args));
    co_return co_await std::move(reading);
}

QCoro::Task<PurchaseQuote> NetworkMembershipPurchaseRepository::quote(
    QString productId, PaymentChannel channel, QString catalogRevision, MembershipTextMap legalVersions)
{
    Json body { { "product_id", JsonRead::toStd(productId) },
        { "channel", JsonRead::toStd(MembershipPurchaseWire::channelWire(channel)) },
        { "catalog_revision", JsonRead::toStd(catalogRevision) } };
    // Only the Apple v3 body has this member; there an empty list is still sent, as {}.
    if (m_routing.appleV3)
        body["legal_versions"] = purchaseLegalVersionsJson(legalVersions);
    NetworkRequestArgs args;
    args.data = std::move(body);
    auto sending = m_client->post<PurchaseQuote>(
        route(QStringLiteral("/payments/purchase-quotes")), &PurchaseQuote::decode, std::move(args));
    co_return co_await std::move(sending);
}

// The command is taken by value, as are the arguments of the other calls, so it lives in the
// coroutine's frame across the suspension; a reference could dangle.
QCoro::Task<PurchaseOperation> NetworkMembershipPurchaseRepository::createIntent(PurchaseCommand command)
{
    QString path = QStringLiteral("/payments/purchase-intents");
    // A windowed command under Apple v3 ends at
    // "/payments/apple/v3/windowed/payments/purchase-intent-decisions". Other routings keep the
    // plain intents path, even for a windowed command.
    if (m_routing.appleV3) {
        path = command.windowed() ? QStringLiteral("/windowed/payments/purchase-intent-decisions")
                                  : QStringLiteral("/payments/purchase-intent-decisions");
    }
    auto sending = m_client->post<PurchaseOperation>(route(path), &PurchaseOperation::decode, purchaseWriteArgs(command));
    co_return co_await std::move(sending);
}

QCoro::Task<PurchaseOperation> NetworkMembershipPurchaseRepository::readIntentDecision(QString operationId)
{
    // Outside Apple v3 there is no separate decision path, so the general operation record is read
    // instead.
    if (!m_routing.appleV3)
        co_return co_await readOperation(std::move(operationId));
    auto reading = m_client->get<PurchaseOperation>(
        route(QStringLiteral("/payments/purchase-intent-decisions/") + purchasePathId(operationId)), &PurchaseOperation::decode);
    co_return co_await std::move(reading);
}

// Applies no test of the routing or the policy: the caller must know that the operation was
// windowed.
QCoro::Task<PurchaseOperation> NetworkMembershipPurchaseRepository::readWindowedIntentDecision(QString operationId)
{
    auto reading = m_client->get<PurchaseOperation>(
        route(QStringLiteral("/windowed/payments/purchase-intent-decisions/") + purchasePathId(operationId)),
        &PurchaseOperation::decode);
    co_return co_await std::move(reading);
}

QCoro::Task<PurchaseOperation> NetworkMembershipPurchaseRepository::readOperation(QString operationId)
{
    auto reading = m_client->get<PurchaseOperation>(
        route(QStringLiteral("/me/membership-operations/") + purchasePathId(operationId)), &PurchaseOperation::decode);
    co_return co_await std::move(reading);
}

// The windowed twin of readOperation(); it differs in the path alone, and the reply has the same
// shape.
QCoro::Task<PurchaseOperation> NetworkMembershipPurchaseRepository::readWindowedOperation(QString operationId)
{
    auto reading = m_client->get<PurchaseOperation>(
        route(QStringLiteral("/windowed/me/membership-operations/") + purchasePathId(operationId)), &PurchaseOperation::decode);
    co_return co_await std::move(reading);
}

QCoro::Task<PurchaseLaunchAuthorization> NetworkMembershipPurchaseRepository::prepareLaunch(
    QString intentId, PurchaseCommand command)
{
    QString path = QStringLiteral("/payments/purchase-intents/") + purchasePathId(intentId) + QStringLiteral("/launch-authorizations");
    // The prefix goes on before route() runs, so the result is
    // "/payments/apple/v3/windowed/payments/purchase-intents/..." with the API prefix outermost.
    if (m_routing.appleV3 && command.windowed())
        path.prepend(QStringLiteral("/windowed"));
    auto sending = m_client->post<PurchaseLaunchAuthorization>(
        route(path), &PurchaseLaunchAuthorization::decode, purchaseWriteArgs(command));
    co_return co_await std::move(sending);
}

// May take two requests. The policy of an order is known only from its first reply, so a fixed
// window order under Apple v3 is read again from the windowed path, and that second reply is the
// one returned. If the second read fails, the whole load fails.
QCoro::Task<MembershipPurchaseOrder> NetworkMembershipPurchaseRepository::loadOrder(QString orderId)
{
    // The decoder captures a copy of the id, which leaves the parameter free to be moved into the
    // second read below.
    auto reading = m_client->get<MembershipPurchaseOrder>(route(QStringLiteral("/me/payment-orders/") + purchasePathId(orderId)),
        [orderId](const Json &data) { return decodeOrderOf(data, orderId, false); });
    MembershipPurchaseOrder order = co_await std::move(reading);
    if (m_routing.appleV3 && isFixedWindowIntentPolicy(order.intentPolicy))
        co_return co_await loadWindowedOrder(std::move(orderId));
    co_return order;
}

// Can be called directly when the order is known to be windowed, which saves the first read of
// loadOrder(). An order without the policy fails the decoding.
QCoro::Task<MembershipPurchaseOrder> NetworkMembershipPurchaseRepository::loadWindowedOrder(QString orderId)
{
    auto reading = m_client->get<MembershipPurchaseOrder>(
        route(QStringLiteral("/windowed/me/payment-orders/") + purchasePathId(orderId)),
        [orderId](const Json &data) { return decodeOrderOf(data, orderId, true); });
    co_return co_await std::move(reading);
}

QCoro::Task<MembershipOrdersPage> NetworkMembershipPurchaseRepository::listOrders(
    OrderHistoryFilter filter, std::optional<QString> cursor)
{
    NetworkRequestArgs args;
    args.queryParameters["filter"] = JsonRead::toStd(MembershipPurchaseWire::filterWire(filter));
    args.queryParameters["limit"] = 20;
    // The first page is asked for without a cursor; later ones pass the nextCursor of the page
    // before, with the same filter.
    if (cursor)
        args.queryParameters["cursor"] = JsonRead::toStd(*cursor);
    // Sent for every Apple v3 listing, whatever the filter.
    if (m_routing.appleV3)
        args.queryParameters["intent_policy"] = kFixedWindowIntentPolicy;
    auto reading = m_client->get<MembershipOrdersPage>(
        route(QStringLiteral("/me/payment-orders")), &MembershipOrdersPage::decode, std::move(args));
    co_return co_await std::move(reading);
}

// A write, though it returns an order: it needs a command with its own operation id, and the
// order's id goes into the path.
QCoro::Task<MembershipPurchaseOrder> NetworkMembershipPurchaseRepository::reconcileOrder(QString orderId, PurchaseCommand command)
{
    auto sending = m_client->post<MembershipPurchaseOrder>(
        route(QStringLiteral("/me/payment-orders/") + purchasePathId(orderId) + QStringLiteral("/reconcile")),
        &MembershipPurchaseOrder::decode, purchaseWriteArgs(command));
    co_return co_await std::move(sending);
}

// The path names Apple already, but route() still adds its prefix; under Apple v3 it becomes
// "/payments/apple/v3/payments/apple/restores". The reply may still be in progress, which
// MembershipRestoreResult::outcome() tells.
QCoro::Task<MembershipRestoreResult> NetworkMembershipPurchaseRepository::registerRestore(PurchaseCommand command)
{
    auto sending = m_client->post<MembershipRestoreResult>(
        route(QStringLiteral("/payments/apple/restores")), &MembershipRestoreResult::decode, purchaseWriteArgs(command));
    co_return co_await std::move(sending);
}

// Passes just the client, so the repository gets the constructor's default routing. Users see the
// MembershipPurchaseRepository interface, not the network class.
const Provider<std::shared_ptr<MembershipPurchaseRepository>> membershipPurchaseRepositoryProvider(
    "membershipPurchaseRepositoryProvider", [](Ref &ref) -> std::shared_ptr<MembershipPurchaseRepository> {
        return std::make_shared<NetworkMembershipPurchaseRepository>(ref.watch(networkClientProvider));
    });
