/*
 * Keeps chat groups, their members, join applications and per-member preferences in four database
 * tables, and turns rows into records and back. createSchema has to run first, since seeding and
 * lookups expect the tables. Seeding writes groups and members through the same save methods that
 * other callers use, and adds applications with SQL of its own. The membership checks build on the
 * single-member lookup, which also returns people whose status is no longer active, so the checks
 * test the status themselves. Nothing is cached here: reads go to the database.
 */
#include "api/chat_group/chat_group_store.h"

#include "store/database.h"
#include "world/sample_pictures.h"

namespace {

// The LL suffix keeps products with this constant in 64 bits; the 90 days used in seed are
// 7,776,000,000 ms, more than an int holds.
constexpr qint64 kGroupSeedHourMs = 3600LL * 1000;

// Reads columns by name, so it works with SELECT * whatever the column order. The two flags are
// stored as integers, and a nonzero value counts as true.
ChatGroupRecord chatGroupOfRow(const SqlRow &row)
{
    ChatGroupRecord group;
    group.id = row.integer("id");
    group.name = row.text("name");
    group.description = row.text("description");
    group.pinnedNotice = row.text("pinned_notice");
    group.avatarPath = row.text("avatar_path");
    group.ownerId = row.integer("owner_id");
    group.status = row.text("status");
    group.joinPolicy = row.text("join_policy");
    group.memberLimit = row.integer("member_limit");
    group.groupCode = row.text("group_code");
    group.searchByCodeEnabled = row.integer("search_by_code_enabled") != 0;
    group.readReceiptsEnabled = row.integer("read_receipts_enabled") != 0;
    group.version = row.integer("version");
    group.createdAt = row.integer("created_at");
    return group;
}

} // namespace

ChatGroupStore::ChatGroupStore(Database &db)
    : m_db(db)
{
}

void ChatGroupStore::createSchema()
{
    // IF NOT EXISTS makes a repeated call harmless, but it also leaves an existing table as it is,
    // so a column added here does not reach a database that already has the table. The key
    // (group_id, user_id) allows one row per person and group, which saveMember relies on to
    // replace instead of adding.
    m_db.exec("CREATE TABLE IF NOT EXISTS chat_groups (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,"
              " description TEXT NOT NULL DEFAULT '', pinned_notice TEXT NOT NULL DEFAULT '',"
              " avatar_path TEXT NOT NULL DEFAULT '', owner_id INTEGER NOT NULL, status TEXT NOT NULL DEFAULT 'active',"
              " join_policy TEXT NOT NULL DEFAULT 'open', member_limit INTEGER NOT NULL DEFAULT 200,"
              " group_code TEXT NOT NULL DEFAULT '', search_by_code_enabled INTEGER NOT NULL DEFAULT 1,"
              " read_receipts_enabled INTEGER NOT NULL DEFAULT 1, version INTEGER NOT NULL DEFAULT 1,"
              " created_at INTEGER NOT NULL);"
              "CREATE TABLE IF NOT EXISTS chat_group_members (group_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
              " role TEXT NOT NULL DEFAULT 'member', status TEXT NOT NULL DEFAULT 'active', version INTEGER NOT NULL DEFAULT 1,"
              " mute_until INTEGER, joined_at INTEGER NOT NULL, PRIMARY KEY (group_id, user_id));"
              "CREATE INDEX IF NOT EXISTS chat_group_members_user ON chat_group_members (user_id, status);"
              "CREATE TABLE IF NOT EXISTS chat_group_applications (id INTEGER PRIMARY KEY AUTOINCREMENT,"
              " group_id INTEGER NOT NULL, user_id INTEGER NOT NULL, message TEXT NOT NULL DEFAULT '',"
              " status TEXT NOT NULL DEFAULT 'pending', created_at INTEGER NOT NULL, decided_at INTEGER);"
              "CREATE TABLE IF NOT EXISTS chat_group_preferences (group_id INTEGER NOT NULL, user_id INTEGER NOT NULL,"
              " mute_notifications INTEGER NOT NULL DEFAULT 0, pinned_at INTEGER, remark TEXT,"
              " version INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (group_id, user_id));");
}

// Groups and members are written under their own keys, so a second run overwrites them, while
// applications get a fresh id each time and would pile up. A group without a code gets one from
// its id padded to eight digits: 42 becomes group_00000042.
void ChatGroupStore::seed(MediaStore &media, const Json &chatWorld, qint64 nowMs)
{
    if (!chatWorld.is_object())
        return;
    for (const Json &item : chatWorld.value("groups", Json::array())) {
        ChatGroupRecord group;
        group.id = json::integer(item, "id").value_or(0);
        group.ownerId = json::integer(item, "owner").value_or(0);
        // An absent id or owner reads as 0, and the group is then skipped together with its
        // members and applications.
        if (group.id <= 0 || group.ownerId <= 0)
            continue;
        group.name = json::string(item, "name").value_or(QString());
        group.description = json::string(item, "introduction").value_or(QString());
        group.pinnedNotice = json::string(item, "notification").value_or(QString());
        // The same picture the chat service names as the group's face.
        group.avatarPath = samplePictures::avatar(media, QStringLiteral("group-%1").arg(group.id), group.name);
        group.status = QStringLiteral("active");
        group.joinPolicy = json::string(item, "join_policy").value_or(QStringLiteral("open"));
        // A public code of the client's form ("group_" and eight lower-case letters or digits).
        group.groupCode = json::string(item, "group_code")
                              .value_or(QStringLiteral("group_%1").arg(group.id, 8, 10, QLatin1Char('0')));
        group.createdAt = nowMs - 90 * 24 * kGroupSeedHourMs;
        saveGroup(group);
        // The owner needs a member row too, because manages and activeMemberCount look at the
        // member table and not at owner_id.
        saveMember({group.id, group.ownerId, QStringLiteral("owner"), QStringLiteral("active"), 1, std::nullopt,
            group.createdAt});
        // Collected before the members, because a member's role is settled when the row is
        // written. An id listed here but not under "members" gets no row.
        QList<qint64> admins;
        for (const Json &admin : item.value("admins", Json::array()))
            if (admin.is_number_integer())
                admins.append(admin.get<qint64>());
        qint64 joined = group.createdAt;
        for (const Json &value : item.value("members", Json::array())) {
            if (!value.is_number_integer())
                continue;
            const qint64 userId = value.get<qint64>();
            // Each member joins a day after the one before, so join times follow the list order:
            // the third joins three days after the group was created.
            joined += 24 * kGroupSeedHourMs;
            saveMember({group.id, userId, admins.contains(userId) ? QStringLiteral("admin") : QStringLiteral("member"),
                QStringLiteral("active"), 1, std::nullopt, joined});
        }
        // The age may be a fraction: 1.5 hours gives 5,400,000 ms before now, and an absent one
        // counts as one hour.
        for (const Json &applicant : item.value("applicants", Json::array()))
            m_db.run("INSERT INTO chat_group_applications (group_id, user_id, message, status, created_at)"
                     " VALUES (?, ?, ?, 'pending', ?)",
                group.id, json::integer(applicant, "user").value_or(0),
                json::string(applicant, "message").value_or(QString()),
                nowMs - qint64(applicant.value("hours_ago", 1.0) * kGroupSeedHourMs));
    }
}

// Finds a group whatever its status, so a caller that needs a live one has to check for
// "dissolved" itself.
std::optional<ChatGroupRecord> ChatGroupStore::group(qint64 id) const
{
    const std::optional<SqlRow> row = m_db.row("SELECT * FROM chat_groups WHERE id = ?", id);
    return row ? std::optional<ChatGroupRecord>(chatGroupOfRow(*row)) : std::nullopt;
}

// Replaces the whole row, so load the record, change it and save it back; a field left at its
// default overwrites the stored value. The version is written as given, and raising it is up to
// the caller.
void ChatGroupStore::saveGroup(const ChatGroupRecord &group)
{
    m_db.run("INSERT OR REPLACE INTO chat_groups (id, name, description, pinned_notice, avatar_path, owner_id, status,"
             " join_policy, member_limit, group_code, search_by_code_enabled, read_receipts_enabled, version, created_at)"
             " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        group.id, group.name, group.description, group.pinnedNotice, group.avatarPath, group.ownerId, group.status,
        group.joinPolicy, group.memberLimit, group.groupCode, group.searchByCodeEnabled, group.readReceiptsEnabled,
        group.version, group.createdAt);
}

// Returns the row whatever its status, so a result does not yet mean that the person is in the
// group.
std::optional<ChatGroupMemberRecord> ChatGroupStore::member(qint64 groupId, qint64 userId) const
{
    const std::optional<SqlRow> row = m_db.row(
        "SELECT role, status, version, mute_until, joined_at FROM chat_group_members WHERE group_id = ? AND user_id = ?",
        groupId, userId);
    if (!row)
        return std::nullopt;
    // The values are matched to the record's fields by position, so their order has to follow the
    // struct. A null mute_until stays empty instead of turning into time 0.
    return ChatGroupMemberRecord{groupId, userId, row->text("role"), row->text("status"), row->integer("version"),
        row->isNull("mute_until") ? std::nullopt : std::optional<qint64>(row->integer("mute_until")),
        row->integer("joined_at")};
}

// Replaces the row of this group and user, including role and join time; carry over the old
// joinedAt if it has to survive.
void ChatGroupStore::saveMember(const ChatGroupMemberRecord &member)
{
    m_db.run("INSERT OR REPLACE INTO chat_group_members (group_id, user_id, role, status, version, mute_until, joined_at)"
             " VALUES (?, ?, ?, ?, ?, ?, ?)",
        member.groupId, member.userId, member.role, member.status, member.version, member.muteUntil, member.joinedAt);
}

// People who left or were removed keep their row but are not counted. An unknown group gives 0.
qint64 ChatGroupStore::activeMemberCount(qint64 groupId) const
{
    return m_db.scalar(0, "SELECT COUNT(*) FROM chat_group_members WHERE group_id = ? AND status = 'active'", groupId);
}

bool ChatGroupStore::isActiveMember(qint64 groupId, qint64 userId) const
{
    const std::optional<ChatGroupMemberRecord> found = member(groupId, userId);
    return found && found->status == QLatin1String("active");
}

// The role comes from the member row alone, so handing a group over has to change the member roles
// as well as owner_id.
bool ChatGroupStore::manages(qint64 groupId, qint64 userId) const
{
    const std::optional<ChatGroupMemberRecord> found = member(groupId, userId);
    return found && found->status == QLatin1String("active")
        && (found->role == QLatin1String("owner") || found->role == QLatin1String("admin"));
}
