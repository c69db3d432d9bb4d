#pragma once

#include <QList>
#include <QString>

#include <optional>

struct BookmarkGroup;

// The name counter beside the name field: user-visible characters, 0 for a text that breaks the rules.
[[nodiscard]] int bookmarkGroupNameLength(const QString &text);
// The message to show under the name field, or none when the name may be submitted. groups is the current list
// (only ids and names are read); excludingId is the group being renamed, left out of the duplicate test.
[[nodiscard]] std::optional<QString> bookmarkGroupNameError(
    const QString &text, const QList<BookmarkGroup> &groups, const std::optional<QString> &excludingId = std::nullopt);
// The user text of a rejected command.
[[nodiscard]] QString bookmarkOperationError(const std::optional<QString> &errorSymbol);
// The text without the name rules' white space (and U+FEFF) at its ends: what a rename compares with the old name.
[[nodiscard]] QString bookmarkGroupNameTrimmed(const QString &text);
