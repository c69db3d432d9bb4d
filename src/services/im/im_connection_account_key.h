#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

struct SessionState;

// Which account a session state belongs to, as the chat connection tells accounts apart: "sub:" and the access
// token's subject, "token:" and the whole token when its payload is unreadable or has no subject, none without a
// token or for a token that is not three dot-separated segments. Used only to compare; never logged.
[[nodiscard]] std::optional<QString> imConnectionAccountKey(const std::optional<SessionState> &state);

// What the own chat profile was last pushed for; two keys are equal when every field is.
struct ImOwnProfileKey final {
    qint64 generation = 0;
    QString userId;
    qint64 profileVersion = 0;
    std::optional<QString> nickname;
    std::optional<QString> avatarUrl;

    friend bool operator==(const ImOwnProfileKey &, const ImOwnProfileKey &) = default;
};
