#pragma once

#include "core/json.h"

#include <QString>

class ApiRequest;
class Database;

// What a companion call needs of the caller's service state: "history" (the service on, or keeping only
// history), "on", or "sales" (the service on with new bookings open).
enum class CompanionNeed { History, On, Sales };

// The companion service's state per account: "on", "sales_closed" (on, but new bookings and demands are not
// taken), "history_only" (past bookings, records and wallet stay readable) or "off". The sample world names a default and the accounts that differ from it; the calls of each
// state are the ones the client's gates let through, and the server refuses the others the same way.
class CompanionServiceStates final {
public:
    static constexpr const char *kOn = "on";
    static constexpr const char *kHistoryOnly = "history_only";
    static constexpr const char *kOff = "off";
    static constexpr const char *kSalesClosed = "sales_closed";

    CompanionServiceStates(Database &db, const Json &world);

    void createSchema();
    // The accounts of the world's "service_states" ({"10007": "history_only", ...}).
    void seed(const Json &world);

    [[nodiscard]] QString stateOf(qint64 userId) const;
    // Sets one account's state (the sample world, and the tests).
    void set(qint64 userId, const QString &state);
    // The answer of "/companion/status" for the user.
    [[nodiscard]] Json status(qint64 userId) const;
    // Refuses a call the caller's state does not allow: 403 with "当前服务暂不可用，请刷新后重试".
    void require(const ApiRequest &request, CompanionNeed need) const;

    [[nodiscard]] static bool isState(const QString &state);

private:
    Database &m_db;
    Json m_defaults;
};
