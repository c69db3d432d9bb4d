#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct ServerContext;

// An author's nickname watermark on the pictures of new posts: the author's own switch and scopes, whether the
// author may use it (creators only) and whether the service can stamp now. The token names one state of all of
// that; a preparation made under an older token is refused.
class WatermarkPolicy final {
public:
    struct State {
        bool eligible = false;
        bool available = true;
        bool enabled = false;
        QStringList scopes;
        QString watermarkText;
        qint64 version = 1;
        QString token;

        [[nodiscard]] bool applies(const QString &scope) const { return eligible && enabled && scopes.contains(scope); }
        [[nodiscard]] Json toJson() const;
    };

    explicit WatermarkPolicy(ServerContext &context);

    [[nodiscard]] State read(qint64 userId) const;
    // Saves the switch and scopes when expectedVersion is the stored version (409 40904 otherwise).
    State save(qint64 userId, bool enabled, const QStringList &scopes, qint64 expectedVersion);
    // The picture with the text drawn in its lower right corner, in the picture's own format; nullopt when the
    // bytes do not read as a picture.
    [[nodiscard]] static std::optional<QByteArray> stamp(const QByteArray &bytes, const QString &text);

    // The scopes in their fixed order.
    static const QStringList &allScopes();

private:
    ServerContext &m_context;
};
