/*
 * Binds the withdrawal and payout account routes to CompanionWithdrawalStore. Each handler first
 * has the service state checked, then reads what it needs from the request and calls the store for
 * the signed-in user. Reads answer directly with a page, while writes run the store call inside
 * CompanionJson::written(). The business rules, such as limits and statuses, are left to the
 * store, so the handlers check little beyond the form of the numbers.
 */
#include "api/companion/companion_wallet_resource.h"

#include "api/companion/companion_json.h"
#include "api/companion/companion_service_states.h"
#include "api/companion/companion_withdrawal_store.h"
#include "core/server_context.h"
#include "core/times.h"
#include "http/api_error.h"
#include "http/api_router.h"

namespace {

// An amount in fen: a JSON integer, nothing else.
qint64 amountOf(const ApiRequest &request)
{
    const Json &body = request.json();
    // The key is looked for first, since [] on a const Json needs a key that is there. A missing
    // amount gets the same answer as one that is no integer.
    const std::optional<qint64> amount = body.contains("amount_minor") ? json::exactInteger(body["amount_minor"]) : std::nullopt;
    if (!amount)
        throw ApiError::badRequest(QStringLiteral("提现金额须为以分计的整数"));
    return *amount;
}

} // namespace

// The handlers keep references to the database, the states and the store, so all three must live
// as long as the router can call them.
void CompanionWalletResource::registerRoutes(
    ServerContext &context, const CompanionServiceStates &states, CompanionWithdrawalStore &withdrawals)
{
    ApiRouter &router = context.router;
    Database &db = context.db;
    router.addBoth("GET", QStringLiteral("/companion/withdrawals"), [&states, &withdrawals](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(withdrawals.withdrawals(request.userId(), request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/withdrawals"),
        [&db, &states, &withdrawals](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            const qint64 amount = amountOf(request);
            // A missing recipient becomes an empty text here and is left for withdraw() to look up
            // and judge.
            const QString recipient = request.optionalText("recipient_id").value_or(QString());
            const qint64 version = request.requireInteger("expected_version");
            // The body is read before this call, so a malformed amount or version is refused
            // before the write begins.
            return CompanionJson::written(
                db, [&] { return withdrawals.withdraw(request.userId(), amount, recipient, version, times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("GET", QStringLiteral("/companion/withdrawal-recipients"), [&states, &withdrawals](ApiRequest &request) {
        states.require(request, CompanionNeed::History);
        return ApiReply::ok(withdrawals.recipients(request.userId(), request.cursor(), request.limit()));
    });
    router.addBoth("POST", QStringLiteral("/companion/withdrawal-recipients"),
        [&db, &states, &withdrawals](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            // Missing fields are passed on empty: addRecipient() refuses an empty channel, account
            // or holder name, with a message for each.
            CompanionWithdrawalStore::NewRecipient recipient;
            recipient.channel = request.optionalText("channel").value_or(QString());
            recipient.account = request.optionalText("account").value_or(QString());
            recipient.holderName = request.optionalText("holder_name").value_or(QString());
            return CompanionJson::written(db, [&] { return withdrawals.addRecipient(request.userId(), recipient, times::nowMs()); });
        },
        CompanionJson::kWrite);
    router.addBoth("DELETE", QStringLiteral("/companion/withdrawal-recipients/:recipient_id"),
        [&db, &states, &withdrawals](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            return CompanionJson::written(db, [&] {
                withdrawals.removeRecipient(request.userId(), request.param(QStringLiteral("recipient_id")));
                // Removal has no record to show, so the write answers with an empty object.
                return Json::object();
            });
        },
        CompanionJson::kWrite);
    // No body is read: the recipient comes from the path, and the store moves the default mark
    // from the previous one.
    router.addBoth("POST", QStringLiteral("/companion/withdrawal-recipients/:recipient_id/default"),
        [&db, &states, &withdrawals](ApiRequest &request) {
            states.require(request, CompanionNeed::History);
            return CompanionJson::written(
                db, [&] { return withdrawals.makeDefault(request.userId(), request.param(QStringLiteral("recipient_id"))); });
        },
        CompanionJson::kWrite);
}
