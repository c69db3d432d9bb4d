#pragma once

#include <QString>
#include <QtGlobal>

// The account a conversation screen works for: the trimmed signed-in user id (empty when the session has none)
// and the session generation. Work remembers the scope it started under and drops its result when the screen's
// current scope differs by value.
struct ConversationPageSessionScope final {
    QString userId;
    qint64 generation = 0;

    friend bool operator==(const ConversationPageSessionScope &, const ConversationPageSessionScope &) = default;
};
