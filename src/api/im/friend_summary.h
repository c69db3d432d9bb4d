#pragma once

#include "utils/json.h"

#include <QString>
#include <QtGlobal>

#include <optional>

// One friend of the friend list, decoded leniently (fixed defaults for missing keys).
struct FriendSummary final {
    qint64 userId = 0;
    QString nickname;
    QString avatarUrl;
    QString imUserId; // the friend's chat user id
    QString nicknameSortKey;
    QString coboId;
    QString publicUserCode;
    std::optional<qint64> creatorId;

    [[nodiscard]] static FriendSummary fromJson(const Json &object);
    // The id screens show and search by: the CoBo handle, else the public user code (both trimmed).
    [[nodiscard]] QString platformId() const;

    friend bool operator==(const FriendSummary &, const FriendSummary &) = default;
};

namespace FriendJson {

// "CoBo 用户": the name of a person the server sent without one.
[[nodiscard]] QString defaultNickname();
// The text form of the field, or the fallback when it is missing or null.
[[nodiscard]] QString text(const Json &object, std::string_view key, const QString &fallback = {});
// "cobo_handle" when present, else "cobo_id", else empty.
[[nodiscard]] QString coboId(const Json &object);
// The CoBo id trimmed when not empty, else the public user code trimmed.
[[nodiscard]] QString platformId(const QString &coboId, const QString &publicUserCode);

} // namespace FriendJson
