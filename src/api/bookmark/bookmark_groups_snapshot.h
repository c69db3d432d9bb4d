#pragma once

#include "utils/json.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// One custom bookmark group. The ids "all" and "ungrouped" name the two system groups and never a custom one.
struct BookmarkGroup final {
    QString id;
    QString name;
    bool editable = false;
    std::optional<qint64> count;

    [[nodiscard]] static BookmarkGroup fromJson(const Json &json);

    friend bool operator==(const BookmarkGroup &, const BookmarkGroup &) = default;
};

// Every bookmark group of the account at one revision, as the service answered it. The client never edits
// groups locally: each change is a command, answered with a new snapshot.
struct BookmarkGroupsSnapshot final {
    static constexpr const char *kAllGroupId = "all";
    static constexpr const char *kUngroupedGroupId = "ungrouped";

    qint64 revision = 0;
    bool memberActive = false;
    qint64 groupLimit = 3;
    // More than 3 groups without a membership: at most 3 stay editable, chosen by the user.
    bool needsEditableSelection = false;
    bool canReorder = true;
    QList<BookmarkGroup> groups;
    QSet<QString> editableGroupIds;
    std::optional<qint64> ungroupedCount;

    // Strict: the first broken rule, the consistency rules included, fails with a format error.
    [[nodiscard]] static BookmarkGroupsSnapshot fromJson(const Json &json);

    // The first group with this id.
    [[nodiscard]] const BookmarkGroup *group(const QString &id) const;
    [[nodiscard]] QStringList groupIds() const;

    friend bool operator==(const BookmarkGroupsSnapshot &, const BookmarkGroupsSnapshot &) = default;
};
