/*
 * Keeps at most one membership row per user and reads it back as a Member. seed places each sample
 * membership relative to now, and member() returns the row as stored, without comparing its end
 * with the current time, so deciding whether a membership is still running is left to the caller.
 */
#include "api/membership_store.h"

#include "store/database.h"

namespace {

constexpr qint64 kDayMs = 24LL * 3600 * 1000;

} // namespace

MembershipStore::MembershipStore(Database &db)
    : m_db(db)
{
}

void MembershipStore::createSchema()
{
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_members ("
              " user_id INTEGER PRIMARY KEY, order_id TEXT NOT NULL, channel TEXT NOT NULL, start_at INTEGER NOT NULL,"
              " end_at INTEGER NOT NULL, frame_id TEXT NOT NULL DEFAULT '', theme_id TEXT NOT NULL DEFAULT 'default',"
              " badge_visible INTEGER NOT NULL DEFAULT 0, revision INTEGER NOT NULL DEFAULT 1)");
}

// A world that is not an object seeds nothing. The revision is left out of the insert, so each
// member starts at the column's default of 1.
void MembershipStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &member : world.value("members", Json::array())) {
        // Start and end both derive from the age: started 10 days ago with a length of 30 days
        // ends 20 days from now, while started 40 days ago with the same length ended 10 days ago.
        // Without values the membership starts now and lasts 30 days.
        const qint64 start = nowMs - json::integer(member, "started_days_ago").value_or(0) * kDayMs;
        m_db.run("INSERT INTO membership_members (user_id, order_id, channel, start_at, end_at, frame_id, theme_id,"
                 " badge_visible) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            json::integer(member, "user_id").value_or(0), json::string(member, "order_id").value_or(QString()),
            json::string(member, "channel").value_or(QStringLiteral("wechat_app")), start,
            start + json::integer(member, "length_days").value_or(30) * kDayMs,
            json::string(member, "frame_id").value_or(QString()),
            json::string(member, "theme_id").value_or(QStringLiteral("default")),
            json::boolean(member, "badge_visible").value_or(false));
    }
}

std::optional<MembershipStore::Member> MembershipStore::member(qint64 userId) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT user_id, order_id, channel, start_at, end_at, frame_id, theme_id, badge_visible, revision"
        " FROM membership_members WHERE user_id = ?",
        userId);
    // No row means the user has no stored membership; an expired one still comes back with its old
    // end.
    if (!row)
        return std::nullopt;
    Member member;
    member.userId = row->integer("user_id");
    member.orderId = row->text("order_id");
    member.channel = row->text("channel");
    member.startAt = row->integer("start_at");
    member.endAt = row->integer("end_at");
    member.frameId = row->text("frame_id");
    member.themeId = row->text("theme_id");
    member.badgeVisible = row->integer("badge_visible") != 0;
    member.revision = row->integer("revision");
    return member;
}
