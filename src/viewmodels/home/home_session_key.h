#pragma once

#include "platform/session/session_identity.h"
#include "utils/text.h"

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>

#include <optional>

// The account the home tab belongs to: the sign-in generation and the user id exactly as the session store holds
// it, surrounding spaces included. One home view model serves one key.
struct HomeSessionKey final {
    qint64 generation = 0;
    std::optional<QString> userId;

    // The (trimmed) identity record of the same account, as follow events carry it.
    [[nodiscard]] SessionIdentity identity() const
    {
        return SessionIdentity { generation, userId ? std::optional<QString>(Text::trim(*userId)) : std::nullopt };
    }
    [[nodiscard]] bool matches(const SessionIdentity &other) const { return identity() == other; }

    friend bool operator==(const HomeSessionKey &, const HomeSessionKey &) = default;
};

inline size_t qHash(const HomeSessionKey &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, key.generation, key.userId.has_value(), key.userId.value_or(QString()));
}
