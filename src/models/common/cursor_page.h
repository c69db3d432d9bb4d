#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// One page of a cursor-paged list as the server sends it ("items", "next_cursor", "has_more"); the comment
// count comes only with comment pages.
template<typename T> struct CursorPage final {
    QList<T> items;
    std::optional<QString> nextCursor;
    bool hasMore = false;
    std::optional<qint64> commentCount;
};
