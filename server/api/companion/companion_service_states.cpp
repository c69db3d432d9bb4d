/*
 * Decides for each account which companion calls are let through. A row in
 * companion_service_states overrides the default taken from the world's "status"; stateOf joins
 * the two, and both status and require start from its answer, so what a client is told and what
 * the server enforces follow the same state. createSchema has to run before seeding or any lookup,
 * since even an account without a row is first looked for in the table.
 */
#include "api/companion/companion_service_states.h"

#include "http/api_error.h"
#include "http/api_request.h"
#include "store/database.h"

// m_defaults has to be an object, because value() on any other kind of Json throws. A world that
// is no object gives empty defaults, and accounts without a row are then "off".
CompanionServiceStates::CompanionServiceStates(Database &db, const Json &world)
    : m_db(db)
    , m_defaults(world.is_object() ? world.value("status", Json::object()) : Json::object())
{
}

void CompanionServiceStates::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS companion_service_states (user_id INTEGER PRIMARY KEY, state TEXT NOT NULL)");
}

void CompanionServiceStates::seed(const Json &world)
{
    if (!world.is_object())
        return;
    const Json states = world.value("service_states", Json::object());
    for (auto it = states.begin(); it != states.end(); ++it) {
        bool ok = false;
        const qint64 userId = QString::fromStdString(it.key()).toLongLong(&ok);
        // Keys that are not numbers and values that are not text are skipped here; set drops names
        // that are no state.
        if (ok && it->is_string())
            set(userId, json::text(it->get<std::string>()));
    }
}

bool CompanionServiceStates::isState(const QString &state)
{
    return state == QLatin1String(kOn) || state == QLatin1String(kHistoryOnly) || state == QLatin1String(kOff)
        || state == QLatin1String(kSalesClosed);
}

QString CompanionServiceStates::stateOf(qint64 userId) const
{
    if (const std::optional<SqlRow> row = m_db.row("SELECT state FROM companion_service_states WHERE user_id = ?", userId))
        return row->text("state");
    // The defaults yield three states only: enabled gives "on", history_enabled alone
    // "history_only", neither "off". "sales_closed" has to be set on the account.
    if (m_defaults.value("enabled", false))
        return QString::fromLatin1(kOn);
    return QString::fromLatin1(m_defaults.value("history_enabled", false) ? kHistoryOnly : kOff);
}

void CompanionServiceStates::set(qint64 userId, const QString &state)
{
    // An unknown name is ignored without an error, and the account keeps the state it had.
    if (!isState(state))
        return;
    m_db.run("INSERT INTO companion_service_states (user_id, state) VALUES (?, ?)"
             " ON CONFLICT (user_id) DO UPDATE SET state = excluded.state",
        userId, state);
}

Json CompanionServiceStates::status(qint64 userId) const
{
    const QString state = stateOf(userId);
    // "sales_closed" counts as enabled but not as open for sales: such an account gets enabled and
    // history_enabled true and sales_enabled false, whatever the defaults say.
    const bool enabled = state == QLatin1String(kOn) || state == QLatin1String(kSalesClosed);
    Json status = Json::object();
    status["enabled"] = enabled;
    status["history_enabled"] = enabled || state == QLatin1String(kHistoryOnly);
    status["sales_enabled"] = state == QLatin1String(kOn) && m_defaults.value("sales_enabled", false);
    // The staff profile, when the account has one (companion_staff_store.cpp keeps it).
    const std::optional<SqlRow> staff = m_db.row("SELECT record FROM companion_staff_profiles WHERE user_id = ?", userId);
    const Json profile = staff ? staff->json("record") : Json::object();
    status["provider_status"] = profile.value("status", std::string("none"));
    status["payments_enabled"] = enabled && m_defaults.value("payments_enabled", false);
    status["accepting_orders"] = enabled && profile.value("accepting_orders", false);
    status["allowed_actions"] = Json::array();
    return status;
}

void CompanionServiceStates::require(const ApiRequest &request, CompanionNeed need) const
{
    const QString state = stateOf(request.userId());
    const bool on = state == QLatin1String(kOn) || state == QLatin1String(kSalesClosed);
    // Starts out refused, so a need without a case below is turned away. The conditions repeat
    // those in status and have to change together with them.
    bool allowed = false;
    switch (need) {
    case CompanionNeed::History:
        allowed = on || state == QLatin1String(kHistoryOnly);
        break;
    case CompanionNeed::On:
        allowed = on;
        break;
    case CompanionNeed::Sales:
        allowed = state == QLatin1String(kOn) && m_defaults.value("sales_enabled", false);
        break;
    }
    if (!allowed)
        throw ApiError(403, 40320, QStringLiteral("当前服务暂不可用，请刷新后重试"));
}
