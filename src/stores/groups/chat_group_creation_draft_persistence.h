#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

struct ChatGroupCreationDraft;

// Where the create-group draft of each user is kept between runs. A broken, foreign or expired stored draft is
// discarded by load(), never reported.
class ChatGroupCreationDraftPersistence {
public:
    virtual ~ChatGroupCreationDraftPersistence() = default;

    [[nodiscard]] virtual QCoro::Task<std::optional<ChatGroupCreationDraft>> load(qint64 userId) = 0;
    // Stores the draft under its owner.
    [[nodiscard]] virtual QCoro::Task<void> save(ChatGroupCreationDraft draft) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clear(qint64 userId) = 0;
};
