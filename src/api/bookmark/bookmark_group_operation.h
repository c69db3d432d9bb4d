#pragma once

#include "api/bookmark/bookmark_groups_snapshot.h"
#include "utils/json.h"

#include <QString>

#include <optional>

// The outcome of a command; the order is meaningful (later states compare as greater).
enum class BookmarkOperationState {
    notFound,
    processing,
    succeeded,
    rejected,
    unknown,
};

// What the service says about one command.
struct BookmarkGroupOperation final {
    QString operationId;
    // Empty when the service sent none.
    QString kind;
    BookmarkOperationState state = BookmarkOperationState::unknown;
    std::optional<BookmarkGroupsSnapshot> result;
    std::optional<QString> errorSymbol;

    // Strict; an inconsistent result fails the whole operation.
    [[nodiscard]] static BookmarkGroupOperation fromJson(const Json &json);
};
