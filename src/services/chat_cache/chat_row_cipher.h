#pragma once

#include <QByteArray>
#include <QString>

struct ImMessage;

// One message row as it lies in the file: conversation, id and time in the clear (for lookups, order and
// barriers), everything else only inside the AES-256-GCM payload.
struct ChatSealedRow final {
    QString conversation;
    QString id;
    qint64 time = 0; // milliseconds since the epoch, UTC
    QByteArray payload;
    QByteArray nonce;
    QByteArray mac;
};

// Seals and opens message rows under a binding's key. The associated data [1, namespace, conversation, id]
// ties each row to its place: a row copied to another conversation, id or database fails to open.
class ChatRowCipher final {
public:
    ChatRowCipher(QString cacheNamespace, QByteArray key);

    // A fresh nonce for every write.
    [[nodiscard]] ChatSealedRow seal(const ImMessage &message) const;
    // Throws ClientError::chatCache for a row that fails authentication, JsonFormatError or ClientError::chatCache for
    // a payload the message codec refuses.
    [[nodiscard]] ImMessage open(const ChatSealedRow &row) const;

private:
    [[nodiscard]] QByteArray associatedData(const QString &conversation, const QString &id) const;

    QString m_namespace;
    QByteArray m_key;
};
