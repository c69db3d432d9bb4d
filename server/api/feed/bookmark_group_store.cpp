/*
 * Keeps bookmark groups in three tables: the groups, a state row per user with the revision and
 * the chosen editable ids, and the outcomes of commands. A command enters through execute, which
 * looks for a stored outcome, then in one transaction compares the expected revision, lets apply
 * check and write, and records success or refusal. A successful apply raises the revision, and the
 * snapshot taken after it becomes the stored result. Membership decides the quota and, through
 * editableIds, which groups may be renamed or filled. seed also writes to posts and
 * post_bookmarks, so those tables must exist by then.
 */
#include "api/feed/bookmark_group_store.h"

#include "api/membership/membership_store.h"
#include "core/times.h"
#include "store/database.h"

#include <QSet>
#include <QUuid>

namespace {

// Two names with the same key count as duplicates. Trimming, composing to NFC and case folding
// make " News " and "news" equal, and likewise an accented letter typed as one code point or as
// two.
QString bookmarkGroupKey(const QString &name)
{
    return name.trimmed().normalized(QString::NormalizationForm_C).toCaseFolded();
}

// A missing key and one holding a number or null look alike to the callers: both give no value.
// Ids therefore have to arrive as text.
std::optional<QString> bookmarkCommandText(const Json &command, const char *key)
{
    const auto found = command.find(key);
    if (found == command.end() || !found->is_string())
        return std::nullopt;
    return json::text(found->get<std::string>());
}

QStringList bookmarkCommandIds(const Json &command, const char *key)
{
    QStringList out;
    const auto found = command.find(key);
    if (found == command.end() || !found->is_array())
        return out;
    // Items that are not text are dropped rather than refused, so the result can be shorter than
    // the array sent.
    for (const Json &item : *found) {
        if (item.is_string())
            out.append(json::text(item.get<std::string>()));
    }
    return out;
}

Json bookmarkIdList(const QStringList &ids)
{
    // Starting from an array keeps an empty list as [] instead of null.
    Json out = Json::array();
    for (const QString &id : ids)
        out.push_back(json::utf8(id));
    return out;
}

} // namespace

BookmarkGroupStore::BookmarkGroupStore(Database &db, const MembershipStore &members)
    : m_db(db)
    , m_members(members)
{
}

void BookmarkGroupStore::createSchema()
{
    // editable_ids stays NULL until a choice is made, which editableIds tells apart from a stored
    // list.
    m_db.exec("CREATE TABLE IF NOT EXISTS bookmark_groups (user_id INTEGER NOT NULL, id TEXT NOT NULL,"
              " name TEXT NOT NULL, position INTEGER NOT NULL, created_at INTEGER NOT NULL, PRIMARY KEY (user_id, id));"
              "CREATE TABLE IF NOT EXISTS bookmark_group_states (user_id INTEGER PRIMARY KEY,"
              " revision INTEGER NOT NULL, editable_ids TEXT);"
              "CREATE TABLE IF NOT EXISTS bookmark_group_operations (user_id INTEGER NOT NULL, operation_id TEXT NOT NULL,"
              " kind TEXT NOT NULL, state TEXT NOT NULL, error_symbol TEXT, result TEXT,"
              " created_at INTEGER NOT NULL, PRIMARY KEY (user_id, operation_id));");
}

void BookmarkGroupStore::seed(const Json &world, qint64 nowMs)
{
    if (!world.is_object())
        return;
    // One counter runs over the groups of all owners. Gaps within one owner's positions don't
    // matter, because groups are ordered per user.
    qint64 position = 0;
    for (const Json &group : world.value("bookmark_groups", Json::array())) {
        const qint64 owner = json::integer(group, "owner").value_or(0);
        const QString id = json::string(group, "id").value_or(QString());
        m_db.run("INSERT INTO bookmark_groups (user_id, id, name, position, created_at) VALUES (?, ?, ?, ?, ?)", owner, id,
            json::string(group, "name").value_or(QString()), ++position, nowMs);
        // Changes bookmarks that already exist; a listed post this owner has not bookmarked
        // matches no row and is passed over silently.
        for (const Json &post : group.value("posts", Json::array()))
            m_db.run("UPDATE post_bookmarks SET group_id = ? WHERE user_id = ? AND post_id = ?", id, owner,
                post.get<qint64>());
    }
    // Posts that were taken down after someone bookmarked them: the bookmark stays, the post cannot be shown.
    for (const Json &gone : world.value("gone_posts", Json::array())) {
        const qint64 id = json::integer(gone, "id").value_or(0);
        // With days_ago 2 the post is dated nowMs - 172800000. Its bookmarks below are dated one
        // minute later, so they follow the publication.
        const qint64 at = nowMs - json::integer(gone, "days_ago").value_or(1) * 24 * 3600 * 1000;
        m_db.run("INSERT INTO posts (id, author_id, post_type, title, content, status, published_at, created_at)"
                 " VALUES (?, ?, 'creator', ?, ?, 'removed', ?, ?)",
            id, json::integer(gone, "author").value_or(0), json::string(gone, "title").value_or(QString()),
            json::string(gone, "content").value_or(QString()), at, at);
        for (const Json &bookmark : gone.value("bookmarks", Json::array()))
            m_db.run("INSERT INTO post_bookmarks (post_id, user_id, group_id, created_at) VALUES (?, ?, ?, ?)", id,
                json::integer(bookmark, "user").value_or(0), json::string(bookmark, "group"), at + 60000);
    }
}

QList<BookmarkGroupStore::Group> BookmarkGroupStore::groups(qint64 userId) const
{
    QList<Group> out;
    for (const SqlRow &row : m_db.rows("SELECT id, name FROM bookmark_groups WHERE user_id = ? ORDER BY position, id", userId))
        out.append({ row.text("id"), row.text("name") });
    return out;
}

qint64 BookmarkGroupStore::revision(qint64 userId) const
{
    // Without a state row the revision is 1, so an account's first command has to name 1, and its
    // change stores 2.
    return m_db.scalar(1, "SELECT revision FROM bookmark_group_states WHERE user_id = ?", userId);
}

bool BookmarkGroupStore::memberActive(qint64 userId) const
{
    const std::optional<MembershipStore::Member> member = m_members.member(userId);
    return member && member->activeAt(times::nowMs());
}

QStringList BookmarkGroupStore::editableIds(qint64 userId) const
{
    QStringList all;
    for (const Group &group : groups(userId))
        all.append(group.id);
    // A stored selection is not read in this case, but it stays in the table for when the quota
    // applies again.
    if (memberActive(userId) || all.size() <= kFreeLimit)
        return all;
    // Past the free quota without a membership: the chosen ones (at first the oldest three) stay editable.
    const std::optional<SqlRow> row = m_db.row("SELECT editable_ids FROM bookmark_group_states WHERE user_id = ?", userId);
    if (!row || row->isNull("editable_ids"))
        return all.mid(0, kFreeLimit);
    QStringList chosen;
    // Ids of groups deleted since the choice are skipped. With a, b and c chosen out of five
    // groups and b deleted, a and c stay editable and no other group moves up.
    for (const Json &id : row->json("editable_ids")) {
        const QString text = json::text(id.get<std::string>());
        if (all.contains(text))
            chosen.append(text);
    }
    return chosen;
}

Json BookmarkGroupStore::snapshot(qint64 userId) const
{
    const bool member = memberActive(userId);
    const QList<Group> list = groups(userId);
    const QStringList editable = editableIds(userId);
    // True for a non-member with four or more groups, even after a selection was saved, so the
    // choice can be changed. The same condition makes apply refuse reorder_groups, and can_reorder
    // reports its opposite.
    const bool needsSelection = !member && list.size() > kFreeLimit;
    Json items = Json::array();
    for (const Group &group : list) {
        Json item = Json::object();
        item["id"] = json::utf8(group.id);
        item["name"] = json::utf8(group.name);
        item["editable"] = editable.contains(group.id);
        item["count"] = m_db.scalar(0, "SELECT COUNT(*) FROM post_bookmarks WHERE user_id = ? AND group_id = ?", userId, group.id);
        items.push_back(std::move(item));
    }
    // Sorted in a copy, so the reply doesn't depend on the order in which the ids were chosen.
    QStringList sorted = editable;
    sorted.sort();
    Json data = Json::object();
    data["revision"] = revision(userId);
    data["member_active"] = member;
    data["group_limit"] = member ? kMemberLimit : kFreeLimit;
    data["needs_editable_selection"] = needsSelection;
    data["can_reorder"] = !needsSelection;
    data["groups"] = std::move(items);
    data["editable_group_ids"] = bookmarkIdList(sorted);
    data["management_notice"] = nullptr;
    data["ungrouped_count"] = m_db.scalar(0,
        "SELECT COUNT(*) FROM post_bookmarks b JOIN posts p ON p.id = b.post_id WHERE b.user_id = ? AND b.group_id IS NULL"
        " AND p.status = 'published'",
        userId);
    // Counts the groups, not the bookmarks.
    data["total_count"] = qint64(list.size());
    return data;
}

// The next number comes from a read followed by a write, so the call belongs inside the
// transaction that execute opens.
void BookmarkGroupStore::raiseRevision(qint64 userId, std::optional<QStringList> selection)
{
    const qint64 next = revision(userId) + 1;
    // An empty selection still counts as one: it stores [] and leaves no group editable past the
    // quota, unlike NULL, which gives the first three.
    if (selection) {
        m_db.run("INSERT INTO bookmark_group_states (user_id, revision, editable_ids) VALUES (?, ?, ?)"
                 " ON CONFLICT (user_id) DO UPDATE SET revision = excluded.revision, editable_ids = excluded.editable_ids",
            userId, next, json::text(bookmarkIdList(*selection).dump()));
    } else {
        // Leaves editable_ids out of the update, so an earlier selection survives other changes.
        m_db.run("INSERT INTO bookmark_group_states (user_id, revision) VALUES (?, ?)"
                 " ON CONFLICT (user_id) DO UPDATE SET revision = excluded.revision",
            userId, next);
    }
}

// Each branch finishes its checks before its first write, because execute still commits the record
// of a refusal: a refused command must not leave half a change behind. The list and the editable
// ids are read once and describe the state before the change.
std::optional<QString> BookmarkGroupStore::apply(qint64 userId, const QString &kind, const Json &command)
{
    const QList<Group> list = groups(userId);
    const QStringList editable = editableIds(userId);
    const auto find = [&list](const std::optional<QString> &id) -> const Group * {
        for (const Group &group : list) {
            if (id && group.id == *id)
                return &group;
        }
        return nullptr;
    };
    // The except id lets a group change the spelling of its own name: renaming "news" to "News" is
    // no duplicate of itself.
    const auto duplicate = [&list](const QString &name, const QString &except) {
        for (const Group &group : list) {
            if (group.id != except && bookmarkGroupKey(group.name) == bookmarkGroupKey(name))
                return true;
        }
        return false;
    };
    // Refuses a missing or blank name, one over 200 UTF-16 units after trimming, and two reserved
    // names. A pass also proves that the name is present, which the branches below rely on when
    // they dereference it.
    const auto validName = [](const std::optional<QString> &name) {
        const QString trimmed = name.value_or(QString()).trimmed();
        return !trimmed.isEmpty() && trimmed.size() <= 200 && trimmed != QStringLiteral("全部收藏")
            && trimmed != QStringLiteral("未分组");
    };
    const std::optional<QString> groupId = bookmarkCommandText(command, "group_id");
    const std::optional<QString> name = bookmarkCommandText(command, "name");
    if (kind == u"create_group") {
        if (!validName(name))
            return QStringLiteral("invalid_group_name");
        // A non-member with 3 groups gets no fourth; a member stops at 20.
        if (list.size() >= (memberActive(userId) ? kMemberLimit : kFreeLimit))
            return QStringLiteral("group_limit_reached");
        if (duplicate(*name, QString()))
            return QStringLiteral("group_name_duplicate");
        const QString id = QStringLiteral("bg-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        // The new group goes to the end: after positions 1, 2 and 5 it gets 6, and an account's
        // first group gets 1 through COALESCE.
        m_db.run("INSERT INTO bookmark_groups (user_id, id, name, position, created_at) VALUES (?, ?, ?,"
                 " (SELECT COALESCE(MAX(position), 0) + 1 FROM bookmark_groups WHERE user_id = ?), ?)",
            userId, id, name->trimmed(), userId, times::nowMs());
    } else if (kind == u"rename_group") {
        // find comes first because it gives null for a missing id, which keeps the dereference
        // after it from touching an empty optional.
        if (!find(groupId) || !editable.contains(*groupId))
            return QStringLiteral("group_not_editable");
        if (!validName(name))
            return QStringLiteral("invalid_group_name");
        if (duplicate(*name, *groupId))
            return QStringLiteral("group_name_duplicate");
        m_db.run("UPDATE bookmark_groups SET name = ? WHERE user_id = ? AND id = ?", name->trimmed(), userId, *groupId);
    } else if (kind == u"delete_group") {
        // Editability is not required here, so a user past the quota can delete groups to get back
        // within it.
        if (!find(groupId))
            return QStringLiteral("group_not_found");
        m_db.run("DELETE FROM bookmark_groups WHERE user_id = ? AND id = ?", userId, *groupId);
        // The bookmarks survive as ungrouped; otherwise they would keep the id of a group that no
        // longer exists.
        m_db.run("UPDATE post_bookmarks SET group_id = NULL WHERE user_id = ? AND group_id = ?", userId, *groupId);
    } else if (kind == u"move_bookmark") {
        const std::optional<QString> postId = bookmarkCommandText(command, "post_id");
        const std::optional<QString> target = bookmarkCommandText(command, "target_group_id");
        if (!postId
            || m_db.scalar(0, "SELECT COUNT(*) FROM post_bookmarks WHERE user_id = ? AND post_id = ?", userId,
                   postId->toLongLong())
                == 0)
            return QStringLiteral("bookmark_not_found");
        // Without a target the bookmark becomes ungrouped. The group it leaves is not checked, so
        // a bookmark can be taken out of a group that is no longer editable.
        if (target && (!find(target) || !editable.contains(*target)))
            return QStringLiteral("group_not_editable");
        m_db.run("UPDATE post_bookmarks SET group_id = ? WHERE user_id = ? AND post_id = ?", target, userId,
            postId->toLongLong());
    } else if (kind == u"reorder_groups") {
        const QStringList ordered = bookmarkCommandIds(command, "ordered_ids");
        QSet<QString> known;
        for (const Group &group : list)
            known.insert(group.id);
        if (!memberActive(userId) && list.size() > kFreeLimit)
            return QStringLiteral("reorder_unavailable");
        // Together the two tests demand a permutation of the user's groups. For a, b, c the list
        // a, b, a has the right size but the wrong set, and a, b, c, a the right set but the wrong
        // size.
        if (ordered.size() != list.size() || QSet<QString>(ordered.begin(), ordered.end()) != known)
            return QStringLiteral("group_order_invalid");
        for (qsizetype i = 0; i < ordered.size(); ++i)
            m_db.run("UPDATE bookmark_groups SET position = ? WHERE user_id = ? AND id = ?", qint64(i + 1), userId,
                ordered.at(i));
    } else if (kind == u"set_editable_groups") {
        const QStringList chosen = bookmarkCommandIds(command, "editable_group_ids");
        if (memberActive(userId) || list.size() <= kFreeLimit)
            return QStringLiteral("editable_selection_unavailable");
        if (chosen.size() > kFreeLimit)
            return QStringLiteral("editable_selection_invalid");
        for (const QString &id : chosen) {
            if (!find(id))
                return QStringLiteral("editable_selection_invalid");
        }
        // Raises the revision together with the selection and returns, since the call at the end
        // would raise it a second time.
        raiseRevision(userId, chosen);
        return std::nullopt;
    } else {
        return QStringLiteral("unknown_kind");
    }
    raiseRevision(userId);
    return std::nullopt;
}

Json BookmarkGroupStore::execute(qint64 userId, const Json &command)
{
    const std::optional<QString> operationId = bookmarkCommandText(command, "operation_id");
    const QString kind = bookmarkCommandText(command, "kind").value_or(QString());
    // Outcomes are not stored under an empty id, so this answers not_found and applies nothing.
    if (!operationId || operationId->isEmpty())
        return operation(userId, QString());
    // Looked up before the revision is compared: a resend carries the old revision and would
    // otherwise come back as version_conflict. Refusals are stored too, so trying again after one
    // takes a new operation id.
    const Json known = operation(userId, *operationId);
    if (known.value("state", std::string()) != "not_found")
        return known;
    // The transaction spans the revision check, the change and its record, so a change is not kept
    // without the outcome that stops it from being applied twice. At revision 4, a command
    // expecting 4 stores a result showing 5; another one still expecting 4 is then rejected.
    m_db.transaction([&] {
        std::optional<QString> refusal;
        const std::optional<qint64> expected = json::integer(command, "expected_revision");
        if (!expected || *expected != revision(userId))
            refusal = QStringLiteral("version_conflict");
        else
            refusal = apply(userId, kind, command);
        m_db.run("INSERT INTO bookmark_group_operations (user_id, operation_id, kind, state, error_symbol, result,"
                 " created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
            userId, *operationId, kind, refusal ? QStringLiteral("rejected") : QStringLiteral("succeeded"), refusal,
            refusal ? std::optional<QString>() : std::optional<QString>(json::text(snapshot(userId).dump())),
            times::nowMs());
    });
    // Read back from the table, so the first answer and a repeated one are built the same way.
    return operation(userId, *operationId);
}

Json BookmarkGroupStore::operation(qint64 userId, const QString &operationId) const
{
    Json data = Json::object();
    data["operation_id"] = json::utf8(operationId);
    const std::optional<SqlRow> row = m_db.row(
        "SELECT kind, state, error_symbol, result FROM bookmark_group_operations WHERE user_id = ? AND operation_id = ?",
        userId, operationId);
    if (!row) {
        data["kind"] = nullptr;
        data["state"] = "not_found";
        data["result"] = nullptr;
        data["error_symbol"] = nullptr;
        return data;
    }
    // A success carries the snapshot from its own time, which later changes don't touch; a refusal
    // has a null result and its symbol.
    data["kind"] = json::utf8(row->text("kind"));
    data["state"] = json::utf8(row->text("state"));
    data["result"] = row->isNull("result") ? Json(nullptr) : row->json("result");
    data["error_symbol"] = row->isNull("error_symbol") ? Json(nullptr) : Json(json::utf8(row->text("error_symbol")));
    return data;
}
