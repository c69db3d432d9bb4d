#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

class Database;
class MembershipStore;

// The custom bookmark groups of each account and the commands that change them. The whole group state of an
// account has one revision, raised by every change; a command names the revision it was made against and is
// refused when that is no longer current. Every command is kept under its operation id, so that a client can read
// its outcome back and a repeated send answers the first outcome instead of applying it twice.
class BookmarkGroupStore final {
public:
    static constexpr int kMemberLimit = 20;
    static constexpr int kFreeLimit = 3;

    BookmarkGroupStore(Database &db, const MembershipStore &members);

    void createSchema();
    // The sample world's groups ("bookmark_groups": owner, id, name, posts) and the bookmarks of posts that are gone.
    void seed(const Json &world, qint64 nowMs);

    // The snapshot the client decodes strictly: every consistency rule of it holds.
    [[nodiscard]] Json snapshot(qint64 userId) const;
    // Applies the command (or answers the outcome it already had) and answers the operation.
    [[nodiscard]] Json execute(qint64 userId, const Json &command);
    // The stored outcome, or "not_found".
    [[nodiscard]] Json operation(qint64 userId, const QString &operationId) const;

private:
    struct Group {
        QString id;
        QString name;
    };
    [[nodiscard]] QList<Group> groups(qint64 userId) const;
    [[nodiscard]] qint64 revision(qint64 userId) const;
    [[nodiscard]] bool memberActive(qint64 userId) const;
    // The ids that may be renamed and receive bookmarks.
    [[nodiscard]] QStringList editableIds(qint64 userId) const;
    // The refusal's symbol, or none once the change is applied.
    [[nodiscard]] std::optional<QString> apply(qint64 userId, const QString &kind, const Json &command);
    void raiseRevision(qint64 userId, std::optional<QStringList> selection = std::nullopt);

    Database &m_db;
    const MembershipStore &m_members;
};
