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

inline size_t qHash(const AuthTokenSnapshot &snapshot, size_t seed = 0) noexcept
{
    return qHashMulti(seed, snapshot.accessToken, snapshot.refreshToken, snapshot.nextStep,
                      snapshot.userId.value_or(QString()), snapshot.userId.has_value());
}
