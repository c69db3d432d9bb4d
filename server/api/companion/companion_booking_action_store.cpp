/*
 * Moves a booking through its states after a provider has been found, and manages the confirmation
 * codes and contact grants that go with it. Booking records live in CompanionStore as JSON; codes
 * and grants have their own tables here, and createSchema must run before anything else uses them.
 * A write loads the booking or grant, compares the caller's expected_version, checks role and
 * status, changes a local copy and saves it. The booking also holds the id and version of its
 * current grant, so inviting, deciding and revoking update both the grant row and the booking.
 */
#include "api/companion/companion_booking_action_store.h"

#include "api/companion/companion_booking_rules.h"
#include "api/companion/companion_claim_store.h"
#include "api/companion/companion_store.h"
#include "api/friend/friend_graph.h"
#include "core/times.h"
#include "http/api_error.h"
#include "store/account_store.h"
#include "store/database.h"

#include <QRandomGenerator>

namespace {

// 1,800,000 ms, the life of a code made by confirmationCode; seeded codes get 24 hours instead.
constexpr qint64 kCodeLifetimeMs = 30LL * 60 * 1000;
// 604,800,000 ms, the same span as the default of 10080 minutes that seed uses. It limits how long
// an invitation can be answered, and decide does not check it again once the grant is accepted.
constexpr qint64 kGrantLifetimeMs = 7LL * 24 * 3600 * 1000;
constexpr qint64 kMinuteMs = 60LL * 1000;

// Used both for a booking that does not exist and for one the user has no part in, so the reply
// does not tell the two apart.
ApiError actionBookingGone()
{
    return ApiError::notFound(QStringLiteral("订单不存在"));
}

// One refusal for a wrong role and for a wrong status alike.
ApiError actionNotNow()
{
    return ApiError::conflict(40995, QStringLiteral("当前预约状态不能执行此操作"));
}

// Runs before other body fields are read. contains() is false for a body that is not an object, so
// such a body is refused here, ahead of the body.value() calls that would throw a type error on
// it. A version that is absent or not an integer is a bad request, while a different number is a
// conflict that asks the client to reload.
void requireBookingVersion(const Json &booking, const Json &body)
{
    if (!body.contains("expected_version") || !body["expected_version"].is_number_integer())
        throw ApiError::badRequest(QStringLiteral("缺少 expected_version"));
    if (booking.value("version", 0) != body["expected_version"].get<qint64>())
        throw ApiError::conflict(40904, QStringLiteral("预约信息已更新，请刷新后重试"));
}

// Gives the trimmed text of a field. An absent field, a value that is not a string and pure white
// space all get the caller's message; the 1000 limit is measured after trimming.
QString actionRequiredText(const Json &body, const char *key, const QString &message)
{
    const QString text = body.contains(key) && body[key].is_string() ? json::text(body[key].get<std::string>()).trimmed() : QString();
    if (text.isEmpty())
        throw ApiError::badRequest(message);
    if (text.size() > 1000)
        throw ApiError::badRequest(QStringLiteral("说明不能超过1000字"));
    return text;
}

// Each change made through here raises the version by one and adds one event, so a request still
// carrying the old number is refused: after a move from 4 to 5, an expected_version of 4 gets
// 40904. The event list is created on first use, because operator[] yields null for a key that is
// not there.
void actionMoved(Json &booking, const char *event, qint64 nowMs)
{
    booking["version"] = booking.value("version", 0) + 1;
    if (!booking["events"].is_array())
        booking["events"] = Json::array();
    booking["events"].push_back(Json { { "action", event }, { "created_at", json::utf8(times::iso(nowMs)) } });
}

} // namespace

CompanionBookingActionStore::CompanionBookingActionStore(Database &db, const AccountStore &accounts, CompanionStore &bookings)
    : m_db(db)
    , m_accounts(accounts)
    , m_bookings(bookings)
{
}

// Can be run on each start, since existing tables are kept. The key on booking and action allows
// one code for each pair, and this is what lets INSERT OR REPLACE swap an old code for a new one.
void CompanionBookingActionStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_delegate_grants (id TEXT PRIMARY KEY, booking_id TEXT NOT NULL,"
              " buyer_id INTEGER NOT NULL, delegate_id INTEGER NOT NULL, status TEXT NOT NULL, version INTEGER NOT NULL,"
              " expires_at INTEGER NOT NULL, created_at INTEGER NOT NULL)");
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_action_codes (booking_id TEXT NOT NULL, action TEXT NOT NULL,"
              " code TEXT NOT NULL, expires_at INTEGER NOT NULL, PRIMARY KEY (booking_id, action))");
}

// Loads sample bookings with their optional grant and codes. Entries for which sampleBooking gives
// null are skipped whole, so no grant or code is stored for them.
void CompanionBookingActionStore::seed(const Json &document, qint64 nowMs)
{
    if (!document.is_object())
        return;
    for (const Json &source : document.value("bookings", Json::array())) {
        Json booking = m_bookings.sampleBooking(source, m_accounts, nowMs);
        if (booking.is_null())
            continue;
        booking["allowed_actions_rule"] = "status";
        const QString id = json::text(booking["id"]);
        const qint64 buyerId = json::integer(source, "buyer_id").value_or(0);
        if (const Json grant = source.value("grant", Json()); grant.is_object()) {
            const QString grantId = json::string(grant, "id").value_or(QString());
            const QString status = json::string(grant, "status").value_or(QStringLiteral("pending"));
            // expires_in_minutes may be negative to make an invitation that has already lapsed.
            const qint64 expires = nowMs + grant.value("expires_in_minutes", qint64(7 * 24 * 60)) * kMinuteMs;
            m_db.run("INSERT INTO companion_delegate_grants (id, booking_id, buyer_id, delegate_id, status, version, expires_at,"
                     " created_at) VALUES (?, ?, ?, ?, ?, 1, ?, ?)",
                grantId, id, buyerId, json::integer(grant, "delegate_id").value_or(0), status, expires, nowMs);
            // Only a live grant is linked from the booking: a pending one that has not expired, or
            // an accepted one whatever its expiry. Others remain as rows that the invited user
            // sees in the list.
            if ((status == QLatin1String("pending") && expires > nowMs) || status == QLatin1String("accepted")) {
                booking["delegate_grant_id"] = json::utf8(grantId);
                booking["delegate_grant_version"] = 1;
            }
        }
        const Json codes = source.value("codes", Json::object());
        for (const auto &[action, code] : codes.items()) {
            m_db.run("INSERT OR REPLACE INTO companion_action_codes (booking_id, action, code, expires_at) VALUES (?, ?, ?, ?)",
                id, json::text(action), json::text(code.get<std::string>()), nowMs + 24LL * 3600 * 1000);
        }
        // Inserted last, because the grant fields set above are part of the record being stored.
        m_bookings.insertBooking(booking, buyerId);
    }
}

// Carries out one booking action chosen by subPath. Each branch checks role and status, edits the
// local copy and records an event; a refusal throws before updateBooking, so the stored booking
// stays as it was. Only the buyer and the provider can act here, as no branch accepts another
// role.
Json CompanionBookingActionStore::act(
    qint64 userId, const QString &bookingId, const QString &subPath, const Json &body, qint64 nowMs)
{
    // Two reads with different jobs: seen is the booking as this user may see it and supplies the
    // role, while stored holds the full record that is edited and saved. Saving the view instead
    // would write viewer fields such as viewer_role into the booking.
    const std::optional<Json> seen = m_bookings.booking(bookingId, userId);
    std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(bookingId);
    if (!seen || !stored)
        throw actionBookingGone();
    const QString role = json::text(seen->value("viewer_role", std::string()));
    Json booking = stored->record;
    requireBookingVersion(booking, body);
    const QString status = companionBookingRules::statusOf(booking);
    const bool buyer = role == QLatin1String("buyer");
    const bool provider = role == QLatin1String("provider");
    bool rejected = false;

    if (subPath == QLatin1String("candidate-decisions")) {
        const QString decision = json::string(body, "decision").value_or(QString());
        if (!buyer || status != QLatin1String("CANDIDATE_HELD"))
            throw actionNotNow();
        if (decision == QLatin1String("accept")) {
            booking["status"] = "AWAITING_PAYMENT";
            // The hold ends with the decision, so its deadline is cleared on acceptance as well as
            // on rejection.
            booking["hold_expires_at"] = nullptr;
            actionMoved(booking, "candidate_accepted", nowMs);
        } else if (decision == QLatin1String("reject")) {
            booking["status"] = "MATCHING";
            // Every provider field is cleared, since the booking goes back to matching and must
            // not show the rejected candidate.
            booking["provider_user_id"] = nullptr;
            booking["provider_name"] = "";
            booking["provider_profile"] = nullptr;
            booking["hold_expires_at"] = nullptr;
            actionMoved(booking, "candidate_rejected", nowMs);
            rejected = true;
        } else {
            throw ApiError::badRequest(QStringLiteral("decision 参数无效"));
        }
    } else if (subPath == QLatin1String("confirm-zero-payment")) {
        // Only a booking with nothing to pay can skip payment; with payable_minor at 1 or more the
        // action is refused and the status stays AWAITING_PAYMENT.
        if (!buyer || status != QLatin1String("AWAITING_PAYMENT") || booking.value("payable_minor", 0) != 0)
            throw actionNotNow();
        booking["status"] = "BOOKED";
        booking["paid_minor"] = 0;
        actionMoved(booking, "zero_payment_confirmed", nowMs);
    } else if (subPath == QLatin1String("cancel")) {
        // The reason is checked before role and status, so a blank one is reported even when the
        // booking could not be cancelled anyway.
        const QString reason = actionRequiredText(body, "reason", QStringLiteral("请填写取消原因"));
        // Cancelling is possible up to the start of the service; from IN_SERVICE on it is refused.
        const bool open = status == QLatin1String("MATCHING") || status == QLatin1String("CANDIDATE_HELD")
            || status == QLatin1String("AWAITING_PAYMENT") || status == QLatin1String("BOOKED");
        if (!buyer || !open || companionBookingRules::hasOpenDispute(booking))
            throw actionNotNow();
        booking["status"] = "CANCELLED";
        booking["cancellation_reason"] = json::utf8(reason);
        actionMoved(booking, "cancelled", nowMs);
    } else if (subPath == QLatin1String("fulfillment-events")) {
        const QString action = json::string(body, "action").value_or(QString());
        if (action == QLatin1String("confirm_complete")) {
            // The buyer alone closes the service, and needs no code: the provider's "end" has
            // already moved the booking to AWAITING_COMPLETION.
            if (!buyer || status != QLatin1String("AWAITING_COMPLETION"))
                throw actionNotNow();
            booking["status"] = "COMPLETED";
            booking["completed_at"] = json::utf8(times::iso(nowMs));
            actionMoved(booking, "completion_confirmed", nowMs);
        } else if (action == QLatin1String("start") || action == QLatin1String("end")) {
            const bool start = action == QLatin1String("start");
            // The two steps must come in order: "start" needs BOOKED and leads to IN_SERVICE,
            // "end" needs IN_SERVICE and leads to AWAITING_COMPLETION.
            if (!provider || status != (start ? QLatin1String("BOOKED") : QLatin1String("IN_SERVICE")))
                throw actionNotNow();
            const QString code = json::string(body, "code").value_or(QString()).trimmed();
            // The provider proves the meeting with the code shown by the buyer or the on-site
            // contact. The lookup includes the action, so a code made for "start" does not work
            // for "end".
            const std::optional<SqlRow> kept = m_db.row(
                "SELECT code, expires_at FROM companion_action_codes WHERE booking_id = ? AND action = ?", bookingId, action);
            if (!kept || code.isEmpty() || kept->text("code") != code || kept->integer("expires_at") < nowMs)
                throw ApiError::unprocessable(42231, QStringLiteral("确认码不正确或已过期，请让用户重新出示"));
            // A code works once. It is removed only after all checks have passed, so a mistyped
            // code can be entered again.
            m_db.run("DELETE FROM companion_action_codes WHERE booking_id = ? AND action = ?", bookingId, action);
            booking["status"] = start ? "IN_SERVICE" : "AWAITING_COMPLETION";
            booking[start ? "service_started_at" : "service_ended_at"] = json::utf8(times::iso(nowMs));
            actionMoved(booking, start ? "service_started" : "service_ended", nowMs);
        } else {
            throw ApiError::badRequest(QStringLiteral("action 参数无效"));
        }
    } else if (subPath == QLatin1String("changes")) {
        if (!buyer || (status != QLatin1String("BOOKED") && status != QLatin1String("IN_SERVICE")))
            throw actionNotNow();
        const std::optional<qint64> start = times::parseIso(json::string(body, "start_at").value_or(QString()));
        // A duration that is absent or not an integer becomes 0 and fails the check below, which
        // accepts 1 minute or more.
        const qint64 minutes = body.value("duration_minutes", Json()).is_number_integer() ? body["duration_minutes"].get<qint64>() : 0;
        if (!start || minutes < 1)
            throw ApiError::badRequest(QStringLiteral("请填写变更后的时间和时长"));
        const QString reason = actionRequiredText(body, "reason", QStringLiteral("请填写变更原因"));
        // This only records a request: the booking's own time and status stay as they are, and a
        // newer request replaces the one stored before.
        booking["pending_change"] = Json { { "start_at", json::utf8(times::iso(*start)) }, { "duration_minutes", minutes },
            { "reason", json::utf8(reason) }, { "status", "pending" } };
        actionMoved(booking, "change_requested", nowMs);
    } else if (subPath == QLatin1String("disputes")) {
        // A dispute can be opened once the service has ended, before or after the buyer confirms
        // completion, and only one may be open at a time.
        if (!buyer || (status != QLatin1String("AWAITING_COMPLETION") && status != QLatin1String("COMPLETED")) || companionBookingRules::hasOpenDispute(booking))
            throw actionNotNow();
        const QString reason = actionRequiredText(body, "reason", QStringLiteral("请填写售后说明"));
        if (!booking["disputes"].is_array())
            booking["disputes"] = Json::array();
        // Numbered by position in the list: the first dispute of booking b1 is dp-b1-1, the next
        // dp-b1-2. This stays unique as long as entries are not removed from the list.
        const QString id = QStringLiteral("dp-%1-%2").arg(bookingId).arg(booking["disputes"].size() + 1);
        booking["disputes"].push_back(Json { { "id", json::utf8(id) }, { "status", "open" }, { "reason", json::utf8(reason) },
            { "created_at", json::utf8(times::iso(nowMs)) } });
        booking["has_open_dispute"] = true;
        actionMoved(booking, "dispute_opened", nowMs);
    } else if (subPath == QLatin1String("reviews")) {
        // A booking takes one review; once the review object exists, another attempt is refused,
        // and nothing here edits it.
        if (!buyer || status != QLatin1String("COMPLETED") || booking.value("review", Json()).is_object())
            throw actionNotNow();
        // A rating that is absent or not an integer, such as 4.5, becomes 0 and is refused by the
        // range check.
        const qint64 rating = body.value("rating", Json()).is_number_integer() ? body["rating"].get<qint64>() : 0;
        if (rating < 1 || rating > 5)
            throw ApiError::badRequest(QStringLiteral("请选择1到5星"));
        const QString content = actionRequiredText(body, "content", QStringLiteral("请填写评价内容"));
        // Its id too: a client takes a review without one for a broken record, and the booking with it.
        booking["review"] = Json { { "id", json::utf8(QStringLiteral("rv-") + bookingId) }, { "rating", rating },
            { "content", json::utf8(content) }, { "created_at", json::utf8(times::iso(nowMs)) } };
        actionMoved(booking, "reviewed", nowMs);
    } else {
        throw ApiError::notFound();
    }
    // The one save shared by all branches. It comes before the offer below, so the booking is
    // already stored as MATCHING, without a provider, when it is offered again.
    m_bookings.updateBooking(booking);
    // Waiting for staff again: the booking is an open request once more.
    if (rejected)
        CompanionClaimStore::offer(m_db, m_accounts, booking, stored->buyerId);
    // Reads the booking again as this user sees it; the edited record is only a fallback in case
    // that view is no longer available.
    return m_bookings.booking(bookingId, userId).value_or(booking);
}

// Makes the code that act later asks the provider for. The buyer or the contact with the delegate
// role may request it, and only for the step that comes next: "start" while BOOKED, "end" while
// IN_SERVICE. The booking is not changed, so its version stays valid for the following request.
Json CompanionBookingActionStore::confirmationCode(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    const std::optional<Json> seen = m_bookings.booking(bookingId, userId);
    if (!seen)
        throw actionBookingGone();
    requireBookingVersion(*seen, body);
    const QString role = json::text(seen->value("viewer_role", std::string()));
    const QString action = json::string(body, "action").value_or(QString());
    if (action != QLatin1String("start") && action != QLatin1String("end"))
        throw ApiError::badRequest(QStringLiteral("action 参数无效"));
    const QString wanted = action == QLatin1String("start") ? QStringLiteral("BOOKED") : QStringLiteral("IN_SERVICE");
    if ((role != QLatin1String("buyer") && role != QLatin1String("delegate")) || companionBookingRules::statusOf(*seen) != wanted)
        throw actionNotNow();
    // bounded(900000) gives 0 to 899999, so the code runs from 100000 to 999999 and has six digits
    // without a leading zero.
    const QString code = QString::number(100000 + QRandomGenerator::global()->bounded(900000));
    const qint64 expires = nowMs + kCodeLifetimeMs;
    // Asking again replaces the earlier code for the same booking and action, which stops working
    // at once.
    m_db.run("INSERT OR REPLACE INTO companion_action_codes (booking_id, action, code, expires_at) VALUES (?, ?, ?, ?)",
        bookingId, action, code, expires);
    return Json { { "code", json::utf8(code) }, { "expires_at", json::utf8(times::iso(expires)) } };
}

// Lets the buyer name a friend as on-site contact. The grant starts as pending and the booking
// points to it from then on, before the friend has answered.
Json CompanionBookingActionStore::invite(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs)
{
    std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(bookingId);
    if (!stored || stored->buyerId != userId)
        throw actionBookingGone();
    Json booking = stored->record;
    requireBookingVersion(booking, body);
    const QString status = companionBookingRules::statusOf(booking);
    // Only the stretch between the accepted candidate and the start of the service allows an
    // invitation.
    if (status != QLatin1String("AWAITING_PAYMENT") && status != QLatin1String("BOOKED"))
        throw actionNotNow();
    if (companionBookingRules::hasLiveGrant(booking))
        throw ApiError::conflict(40997, QStringLiteral("该预约已有现场联系人授权"));
    // The id is expected as a JSON string; a number, or text that is not a whole number, becomes 0
    // and is refused below.
    const qint64 target = body.value("target_user_id", Json()).is_string()
        ? json::text(body["target_user_id"].get<std::string>()).toLongLong()
        : 0;
    const FriendGraph friends(m_db);
    // The buyer, the booking's provider, people who are not friends and pairs with a block on
    // either side are all refused with the same message, so the buyer is not told which rule
    // applied.
    if (target <= 0 || target == userId || (stored->providerId && *stored->providerId == target)
        || !friends.areFriends(userId, target) || friends.eitherBlocks(userId, target))
        throw ApiError::conflict(40996, QStringLiteral("只能邀请已确认的好友担任现场联系人"));
    // Rejected and revoked grants keep their rows, so the count grows with each invitation and
    // gives a new id: the second grant of booking b1 is dg-b1-2. COUNT returns a row even when
    // nothing matches, hence the direct use of the result.
    const qint64 count = m_db.row("SELECT COUNT(*) AS n FROM companion_delegate_grants WHERE booking_id = ?", bookingId)->integer("n");
    const QString grantId = QStringLiteral("dg-%1-%2").arg(bookingId).arg(count + 1);
    m_db.run("INSERT INTO companion_delegate_grants (id, booking_id, buyer_id, delegate_id, status, version, expires_at, created_at)"
             " VALUES (?, ?, ?, ?, 'pending', 1, ?, ?)",
        grantId, bookingId, userId, target, nowMs + kGrantLifetimeMs, nowMs);
    booking["delegate_grant_id"] = json::utf8(grantId);
    booking["delegate_grant_version"] = 1;
    actionMoved(booking, "delegate_invited", nowMs);
    m_bookings.updateBooking(booking);
    return m_bookings.booking(bookingId, userId).value_or(booking);
}

// Lists the invitations addressed to this user, newest first, with the id settling ties.
Json CompanionBookingActionStore::grantsOf(qint64 userId, qint64 nowMs) const
{
    Json items = Json::array();
    for (const SqlRow &row : m_db.rows("SELECT g.id, g.booking_id, g.buyer_id, g.status, g.version, g.expires_at FROM"
                                       " companion_delegate_grants g WHERE g.delegate_id = ? ORDER BY g.created_at DESC, g.id",
             userId)) {
        QString status = row.text("status");
        // Expiry is worked out while reading and not written back, so the row still says pending.
        // decide uses the same comparison, which keeps the list and the decision in agreement; in
        // the exact millisecond of expires_at the invitation is still open.
        if (status == QLatin1String("pending") && row.integer("expires_at") < nowMs)
            status = QStringLiteral("expired");
        const std::optional<Account> buyer = m_accounts.byId(row.integer("buyer_id"));
        items.push_back(Json { { "id", json::utf8(row.text("id")) }, { "version", row.integer("version") },
            { "status", json::utf8(status) }, { "buyer_name", buyer ? json::utf8(buyer->nickname) : std::string() },
            { "booking_id", json::utf8(row.text("booking_id")) }, { "expires_at", json::utf8(times::iso(row.integer("expires_at"))) } });
    }
    return items;
}

// Records the invited user's answer. The query includes delegate_id, so a grant meant for someone
// else looks as if it did not exist.
Json CompanionBookingActionStore::decide(qint64 userId, const QString &grantId, const Json &body, qint64 nowMs)
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT booking_id, status, version, expires_at FROM companion_delegate_grants WHERE id = ? AND delegate_id = ?", grantId, userId);
    if (!row)
        throw ApiError::notFound(QStringLiteral("授权邀请不存在"));
    // The version compared is the grant's, not the booking's. A missing one counts as a mismatch
    // and gets the same conflict.
    if (!body.value("expected_version", Json()).is_number_integer() || body["expected_version"].get<qint64>() != row->integer("version"))
        throw ApiError::conflict(40904, QStringLiteral("授权信息已更新，请刷新后重试"));
    const QString decision = json::string(body, "decision").value_or(QString());
    if (decision != QLatin1String("accept") && decision != QLatin1String("reject"))
        throw ApiError::badRequest(QStringLiteral("decision 参数无效"));
    // An answer is final: after accepting or rejecting, the status is no longer pending and a
    // second decision is refused.
    if (row->text("status") != QLatin1String("pending") || row->integer("expires_at") < nowMs)
        throw ApiError::conflict(40998, QStringLiteral("该授权已处理或已失效"));
    const qint64 version = row->integer("version") + 1;
    const QString status = decision == QLatin1String("accept") ? QStringLiteral("accepted") : QStringLiteral("rejected");
    m_db.run("UPDATE companion_delegate_grants SET status = ?, version = ? WHERE id = ?", status, version, grantId);
    if (std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(row->text("booking_id"))) {
        Json booking = stored->record;
        // The booking is touched only if it still points to this grant, so a late answer to an
        // older invitation cannot overwrite the details of a newer one.
        if (booking.value("delegate_grant_id", Json()) == Json(json::utf8(grantId))) {
            if (status == QLatin1String("accepted")) {
                booking["delegate_grant_version"] = version;
            } else {
                // A rejection frees the booking from the grant, while the grant row stays behind
                // with its new status.
                booking["delegate_grant_id"] = nullptr;
                booking["delegate_grant_version"] = 0;
            }
            m_bookings.updateBooking(booking);
        }
    }
    return Json { { "id", json::utf8(grantId) }, { "version", version }, { "status", json::utf8(status) } };
}

// Lets the buyer withdraw a grant; the query includes buyer_id, so the invited user cannot use it.
// The expected_version is again that of the grant.
Json CompanionBookingActionStore::revoke(qint64 userId, const QString &grantId, const Json &body, qint64 nowMs)
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT booking_id, status, version FROM companion_delegate_grants WHERE id = ? AND buyer_id = ?", grantId, userId);
    if (!row)
        throw ApiError::notFound(QStringLiteral("授权不存在"));
    if (!body.value("expected_version", Json()).is_number_integer() || body["expected_version"].get<qint64>() != row->integer("version"))
        throw ApiError::conflict(40904, QStringLiteral("授权信息已更新，请刷新后重试"));
    const QString status = row->text("status");
    // Both an unanswered and an accepted grant can be withdrawn, whereas a rejected or already
    // revoked one cannot. Expiry is not looked at, so a pending grant past its time can still be
    // revoked.
    if (status != QLatin1String("pending") && status != QLatin1String("accepted"))
        throw ApiError::conflict(40998, QStringLiteral("该授权已处理或已失效"));
    const qint64 version = row->integer("version") + 1;
    m_db.run("UPDATE companion_delegate_grants SET status = 'revoked', version = ? WHERE id = ?", version, grantId);
    if (std::optional<CompanionStore::StoredBooking> stored = m_bookings.storedBooking(row->text("booking_id"))) {
        Json booking = stored->record;
        booking["delegate_grant_id"] = nullptr;
        booking["delegate_grant_version"] = 0;
        actionMoved(booking, "delegate_revoked", nowMs);
        m_bookings.updateBooking(booking);
    }
    return Json { { "id", json::utf8(grantId) }, { "version", version }, { "status", "revoked" } };
}
