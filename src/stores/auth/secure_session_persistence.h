#pragma once

#include "platform/session/session_persistence.h"
#include "utils/json.h"

#include <QString>
#include <QStringList>

#include <memory>

class SecureStore;

// Keeps the session as one JSON snapshot under "nuvo_session_v1" in the credential store, stamped with
// the environment and API base that wrote it, so that a snapshot made against another server is never
// sent to this one. A clear leaves the signed-out marker {"version":1,"signed_out":true}, never nothing,
// so that an empty store can be told apart from a deliberate sign-out.
//
// Every unreadable or mistyped stored value fails load/save/prepareRefresh with ClientError::sessionFormat and
// stays as it was; clear never reads and always replaces it.
class SecureSessionPersistence final : public SessionPersistence {
public:
    // The environment and API base of this build by default.
    explicit SecureSessionPersistence(std::shared_ptr<SecureStore> store);
    SecureSessionPersistence(std::shared_ptr<SecureStore> store, QString environment, QString apiBase);

    [[nodiscard]] static QString snapshotKey();
    // The keys of the older one-value-per-key layout; removed after every save and clear.
    [[nodiscard]] static QStringList legacyKeys();

    // "<environment>|<api base>".
    [[nodiscard]] const QString &scope() const { return m_scope; }

    [[nodiscard]] QCoro::Task<std::optional<AuthTokenSnapshot>> load() override;
    [[nodiscard]] QCoro::Task<void> save(AuthTokenSnapshot snapshot) override;
    [[nodiscard]] QCoro::Task<void> clear() override;
    [[nodiscard]] QCoro::Task<QString> prepareRefresh(AuthTokenSnapshot snapshot) override;

private:
    // The stored version 1 object, or none when nothing is stored.
    [[nodiscard]] QCoro::Task<std::optional<Json>> readSnapshot();
    [[nodiscard]] Json encode(const AuthTokenSnapshot &snapshot) const;
    // The stored refresh request id when the stored snapshot is ours and for this refresh token.
    [[nodiscard]] std::optional<QString> keptRequestId(const std::optional<Json> &stored, const QString &refreshToken) const;
    [[nodiscard]] QCoro::Task<void> removeLegacyKeys();

    std::shared_ptr<SecureStore> m_store;
    QString m_scope;
};
