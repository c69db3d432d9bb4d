#pragma once

#include "utils/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// One change of the bookmark groups asked of the service. Its operation id is its identity there: the command
// is read back by it, and re-sent unchanged (same id, same expected revision) only when the service never saw it.
struct BookmarkGroupCommand final {
    QString operationId;
    qint64 expectedRevision = 0;
    QString kind;
    std::optional<QString> groupId;
    std::optional<QString> name;
    std::optional<QStringList> orderedIds;
    std::optional<QString> postId;
    std::optional<QString> targetGroupId;
    std::optional<QSet<QString>> editableGroupIds;

    static constexpr const char *kCreateGroup = "create_group";
    static constexpr const char *kRenameGroup = "rename_group";
    static constexpr const char *kDeleteGroup = "delete_group";
    static constexpr const char *kMoveBookmark = "move_bookmark";
    static constexpr const char *kReorderGroups = "reorder_groups";
    static constexpr const char *kSetEditableGroups = "set_editable_groups";

    // All nine keys in their fixed order, absent values as null; the editable ids sorted by UTF-16 code units.
    [[nodiscard]] Json toJson() const;

    friend bool operator==(const BookmarkGroupCommand &, const BookmarkGroupCommand &) = default;
};
