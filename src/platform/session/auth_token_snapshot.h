#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// The tokens of one signed-in session as they travel between the session store, its persistence, the token
// interceptor and the start-up consent upload.
struct AuthTokenSnapshot final {
    QString accessToken;
    QString refreshToken;
    QString nextStep;
    std::optional<QString> userId;

    friend bool operator==(const AuthTokenSnapshot &, const AuthTokenSnapshot &) = default;
};

// Whether a token from a server answer can be sent back as it is: the access token travels in the
// "Authorization" header, where a CR, LF or other control character, a space or a non-ASCII character is refused
// by the HTTP client or changes the field. Only visible ASCII passes (whether empty is allowed is the caller's).
[[nodiscard]] inline bool isHeaderSafeToken(const QString &token) noexcept
{
    for (const QChar c : token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

inline size_t qHash(const AuthTokenSnapshot &snapshot, size_t seed = 0) noexcept
{
    return qHashMulti(seed, snapshot.accessToken, snapshot.refreshToken, snapshot.nextStep,
                      snapshot.userId.value_or(QString()), snapshot.userId.has_value());
}
