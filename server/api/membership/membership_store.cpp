/*
 * Stores memberships and the recorded replies of commands in two tables, through a Database it
 * borrows and that must outlive it. createSchema has to run before any other method. seed inserts
 * the members, member reads one back, and saveAppearance changes the decoration and raises the
 * revision. operation and recordOperation keep a reply together with the request body, so that a
 * caller can compare a repeated command with the first one.
 */
#include "api/membership/membership_store.h"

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
    // The primary key allows one membership per user. The restore frame and theme may be NULL,
    // which means that there is nothing to bring back.
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_members ("
              " user_id INTEGER PRIMARY KEY, order_id TEXT NOT NULL, channel TEXT NOT NULL, start_at INTEGER NOT NULL,"
              " end_at INTEGER NOT NULL, frame_id TEXT NOT NULL DEFAULT '', theme_id TEXT NOT NULL DEFAULT 'default',"
              " badge_visible INTEGER NOT NULL DEFAULT 0, revision INTEGER NOT NULL DEFAULT 1,"
              " restore_frame_id TEXT, restore_theme_id TEXT, restore_badge_visible INTEGER NOT NULL DEFAULT 0)");
    // The key includes the account, so two users may use the same operation id without meeting.
    m_db.exec("CREATE TABLE IF NOT EXISTS membership_operations ("
              " operation_id TEXT NOT NULL, user_id INTEGER NOT NULL, body TEXT NOT NULL, reply TEXT NOT NULL,"
              " PRIMARY KEY (user_id, operation_id))");
}

void MembershipStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    for (const Json &member : world.value("members", Json::array())) {
        // With "started_days_ago" 10 and "length_days" 30, the membership began ten days before
        // nowMs and ends twenty days after it.
        const qint64 start = nowMs - json::integer(member, "started_days_ago").value_or(0) * kDayMs;
        const Json restore = member.value("restore", Json());
        // The revision is not listed, so it takes the column's default of 1. Without a "restore"
        // object the frame and theme go in as NULL; with one, missing keys become an empty frame
        // and the "default" theme, so the restore still counts as present.
        m_db.run("INSERT INTO membership_members (user_id, order_id, channel, start_at, end_at, frame_id, theme_id,"
                 " badge_visible, restore_frame_id, restore_theme_id, restore_badge_visible)"
                 " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            json::integer(member, "user_id").value_or(0), json::string(member, "order_id").value_or(QString()),
            json::string(member, "channel").value_or(QStringLiteral("wechat_app")), start,
            start + json::integer(member, "length_days").value_or(30) * kDayMs,
            json::string(member, "frame_id").value_or(QString()),
            json::string(member, "theme_id").value_or(QStringLiteral("default")),
            json::boolean(member, "badge_visible").value_or(false),
            restore.is_object() ? SqlValue(json::string(restore, "frame_id").value_or(QString())) : SqlValue(),
            restore.is_object() ? SqlValue(json::string(restore, "theme_id").value_or(QStringLiteral("default"))) : SqlValue(),
            restore.is_object() && json::boolean(restore, "badge_visible").value_or(false));
    }
}

std::optional<MembershipStore::Member> MembershipStore::member(qint64 userId) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT user_id, order_id, channel, start_at, end_at, frame_id, theme_id, badge_visible, revision,"
        " restore_frame_id, restore_theme_id, restore_badge_visible"
        " FROM membership_members WHERE user_id = ?",
        userId);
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
    // The theme alone decides whether a restore exists, as in hasRestore(). An empty restore frame
    // is a valid choice and must not be taken for a missing restore.
    if (!row->isNull("restore_theme_id")) {
        member.restoreThemeId = row->text("restore_theme_id");
        member.restoreFrameId = row->text("restore_frame_id");
        member.restoreBadgeVisible = row->integer("restore_badge_visible") != 0;
    }
    return member;
}

void MembershipStore::saveAppearance(
    qint64 userId, const QString &frameId, bool badgeVisible, const QString &themeId, bool endsRestore)
{
    // The revision is raised inside the statement, without reading it first. For a user who has no
    // membership no row matches and nothing is written.
    m_db.run("UPDATE membership_members SET frame_id = ?, badge_visible = ?, theme_id = ?, revision = revision + 1"
             " WHERE user_id = ?",
        frameId, badgeVisible, themeId, userId);
    // The restore badge flag keeps its old value, which does no harm: member() ignores it once the
    // restore theme is NULL.
    if (endsRestore)
        m_db.run("UPDATE membership_members SET restore_frame_id = NULL, restore_theme_id = NULL WHERE user_id = ?", userId);
}

std::optional<MembershipStore::Operation> MembershipStore::operation(qint64 userId, const QString &operationId) const
{
    const std::optional<SqlRow> row
        = m_db.row("SELECT body, reply FROM membership_operations WHERE user_id = ? AND operation_id = ?", userId, operationId);
    if (!row)
        return std::nullopt;
    // Parsing throws on malformed text; recordOperation writes the output of dump(), which reads
    // back.
    return Operation { row->text("body"), Json::parse(row->text("reply").toStdString()) };
}

void MembershipStore::recordOperation(qint64 userId, const QString &operationId, const QString &body, const Json &reply)
{
    // Recording under the same account and id again replaces the body and the reply together.
    m_db.run("INSERT OR REPLACE INTO membership_operations (operation_id, user_id, body, reply) VALUES (?, ?, ?, ?)",
        operationId, userId, body, QString::fromStdString(reply.dump()));
}
