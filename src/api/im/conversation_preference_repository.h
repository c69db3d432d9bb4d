#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

template<typename T> struct CursorPage;
struct ConversationPreferenceSnapshot;
enum class ConversationPreferenceType;

// The user's per-conversation preferences (mute, pin, remark) as the server keeps them, page by page.
class ConversationPreferenceRepository {
public:
    virtual ~ConversationPreferenceRepository() = default;

    // cursor: none for the first page, else the id of the previous page's last item. A cursor that is not a positive
    // decimal text throws an invalid-argument ClientError ("cursor", "必须为正整数") before sending; every other
    // failure is an ApiException.
    [[nodiscard]] virtual QCoro::Task<CursorPage<ConversationPreferenceSnapshot>> fetch(
        std::optional<QString> cursor, ConversationPreferenceType type)
        = 0;
};
