#pragma once

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <optional>

template<typename T> struct CursorPage;
struct ChatGroupMember;

// The optional arguments of fetchCandidates; blank values are not sent.
struct ChatGroupMentionQuery final {
    std::optional<QString> cursor;
    std::optional<QString> keyword;
};

// The members one may mention in a group, 20 a page, for the mention picker and the sender names of a group
// conversation. Failures are ApiExceptions.
class ChatGroupMentionRepository {
public:
    static constexpr int kPageSize = 20;

    virtual ~ChatGroupMentionRepository() = default;

    [[nodiscard]] virtual QCoro::Task<CursorPage<ChatGroupMember>> fetchCandidates(
        qint64 chatGroupId, ChatGroupMentionQuery query = {})
        = 0;
};
