#pragma once

#include "core/json.h"

#include <QString>

class AccountStore;
class CompanionStore;
class Database;

// Free-form demands: the rules a demand must keep (the options), the quotes priced from a demand, and the
// bookings they become. A new demand is a booking of its buyer ("MATCHING", "source_kind" "direct_demand_v1")
// and at once an open request every approved staff member may claim; a revision or a new publication keeps the
// two copies alike. Sample data: world/data/companion_direct_demand.json.
class CompanionDirectDemandStore final {
public:
    // How long a demand quote may be used.
    static constexpr qint64 kQuoteMs = 15LL * 60 * 1000;
    // The least time between now and a demand's start.
    static constexpr qint64 kLeadMs = 12LL * 3600 * 1000;

    CompanionDirectDemandStore(Database &db, const AccountStore &accounts, CompanionStore &bookings);

    void createSchema();
    // The options and the sample demands of the document "companion_direct_demand".
    void seed(const Json &document, qint64 nowMs);

    // {"items": services, "min_duration_minutes", ...}.
    [[nodiscard]] Json options() const;
    // A quote of the demand for the user; refusals as ApiError.
    Json quote(qint64 userId, const Json &body, qint64 nowMs);
    // The new booking of the user's quote with the contact details.
    Json create(qint64 userId, const Json &body, qint64 nowMs);
    // A waiting demand with a new date, people and notes.
    Json revise(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);
    // A demand published again at a fresh quote.
    Json requote(qint64 userId, const QString &bookingId, const Json &body, qint64 nowMs);

private:
    // The user's unused, unexpired quote, as priced; marks it used.
    Json takeQuote(qint64 userId, const Json &body, qint64 nowMs);
    // The buyer's booking that is a direct demand allowing the action at the expected version.
    Json ownDemand(qint64 userId, const QString &bookingId, const char *action, const Json &body) const;

    Database &m_db;
    const AccountStore &m_accounts;
    CompanionStore &m_bookings;
    Json m_options = Json::object();
};
