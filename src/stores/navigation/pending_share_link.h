#pragma once

#include <QString>

#include <optional>

// The share token opened before the user could see its target. It belongs to the provider container
// (pendingShareLinkProvider), not to a router or a session: it survives router rebuilds and sign-out, and
// only the share page empties it, once it starts resolving that very token.
class PendingShareLink final {
public:
    // Replaces any token held.
    void set(const QString &token) { m_token = token; }
    [[nodiscard]] std::optional<QString> token() const { return m_token; }
    // Empties the holder only when it holds exactly this token, so a newer link opened meanwhile stays.
    void clear(const QString &token);

private:
    std::optional<QString> m_token;
};
