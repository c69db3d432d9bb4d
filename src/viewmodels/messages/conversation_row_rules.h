#pragma once

#include "models/im/im_conversation.h"
#include "viewmodels/messages/conversation_row.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace ConversationRowRules {

// The first of the texts that is not blank after trimming, trimmed; empty when none is.
[[nodiscard]] QString firstNonEmpty(const std::optional<QString> &a, const std::optional<QString> &b = std::nullopt,
    const std::optional<QString> &c = std::nullopt, const std::optional<QString> &d = std::nullopt);

// "09:05" today, "昨天", a weekday for two to six days ago, else "3月7日"; empty without a time. `now` and `time`
// are compared as local calendar days.
[[nodiscard]] QString formatConversationTime(const std::optional<QDateTime> &time, const QDateTime &now);

// The unread badge text: the count below 100, "99+" from 100; empty for 0 or less (no badge).
[[nodiscard]] QString badgeText(qint64 count);

// "暂无新消息" when the last message is absent or blank.
[[nodiscard]] QString secondLineText(const ImConversation &conversation);

[[nodiscard]] ConversationRowContent resolve(const ImConversation &conversation, const ConversationRowSources &sources);

// The first grapheme of the trimmed title in a C2C fallback, "聊" for a blank title.
[[nodiscard]] QString fallbackCharacter(const QString &title);

// Whether the conversation matches the trimmed, lower-cased query (an empty query matches everything).
[[nodiscard]] bool matchesSearch(const ConversationRowContent &row, const QString &query);
// The query the search uses: the search text trimmed and in lower case.
[[nodiscard]] QString searchQuery(const QString &searchText);

} // namespace ConversationRowRules
