#pragma once

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

class SecureStore;

// The chat read cache's entries in the secure credential store. Holds no state of its own; the store must
// outlive it.
//
// "chat_read_binding_" + scope: the binding tied to an account scope; "chat_read_key_" + binding: that
// binding's database key (Base64 of 32 random bytes, never rotated); "chat_read_disabled_" + binding: "1" once
// an operation on the binding failed; "chat_read_pending_cleanup": the bindings whose destruction has not
// finished, as a JSON array of texts.
class SecureChatCacheKeys final {
public:
    explicit SecureChatCacheKeys(SecureStore &store);

    [[nodiscard]] static QString bindingKey(const QString &scope);
    [[nodiscard]] static QString databaseKey(const QString &binding);
    [[nodiscard]] static QString disabledKey(const QString &binding);
    static inline const QString kPendingCleanupKey = QStringLiteral("chat_read_pending_cleanup");

    [[nodiscard]] QCoro::Task<std::optional<QString>> read(QString key);
    [[nodiscard]] QCoro::Task<void> write(QString key, QString value);
    [[nodiscard]] QCoro::Task<void> remove(QString key);

    // A missing entry is the empty set; an unreadable one fails (ClientError::chatCache) rather than forget bindings
    // that may still hold files.
    [[nodiscard]] QCoro::Task<QStringList> pendingCleanup();
    // Deletes the entry when the set is empty.
    [[nodiscard]] QCoro::Task<void> savePendingCleanup(QStringList bindings);

private:
    SecureStore *m_store;
};
