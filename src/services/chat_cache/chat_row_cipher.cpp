/*
 * Turns a chat message into an encrypted row and back. Sealing copies the columns needed for
 * lookups into the clear, encodes the whole message as compact JSON and encrypts that; opening
 * decrypts, parses and decodes it. Both directions rebuild the associated data from the row's own
 * clear columns, so they must produce it byte for byte alike.
 */
#include "services/chat_cache/chat_row_cipher.h"

#include "models/im/im_message.h"
#include "platform/crypto/aes_gcm.h"
#include "services/chat_cache/chat_message_codec.h"
#include "utils/client_error.h"
#include "utils/json_read.h"

#include <utility>

namespace {

// Part of the authenticated bytes: a changed number makes rows sealed under the old one fail to
// open.
constexpr int kAssociatedDataVersion = 1;

} // namespace

ChatRowCipher::ChatRowCipher(QString cacheNamespace, QByteArray key)
    : m_namespace(std::move(cacheNamespace))
    , m_key(std::move(key))
{
}

QByteArray ChatRowCipher::associatedData(const QString &conversation, const QString &id) const
{
    // JSON quoting keeps the parts apart: conversation "a" with id "bc" and conversation "ab" with
    // id "c" give different bytes.
    const Json array = Json::array(
        { kAssociatedDataVersion, JsonRead::toStd(m_namespace), JsonRead::toStd(conversation), JsonRead::toStd(id) });
    return JsonRead::dumpCompact(array).toUtf8();
}

ChatSealedRow ChatRowCipher::seal(const ImMessage &message) const
{
    ChatSealedRow row;
    row.conversation = message.conversationKey.value();
    row.id = message.id;
    row.time = message.sentAt.toMillis();
    const QByteArray plaintext = JsonRead::dumpCompact(ChatMessageCodec::encode(message)).toUtf8();
    AesGcmSealed sealed = AesGcm::seal(m_key, plaintext, associatedData(row.conversation, row.id));
    row.payload = std::move(sealed.ciphertext);
    row.nonce = std::move(sealed.nonce);
    row.mac = std::move(sealed.tag);
    return row;
}

ImMessage ChatRowCipher::open(const ChatSealedRow &row) const
{
    const std::optional<QByteArray> plaintext
        = AesGcm::open(m_key, row.nonce, row.payload, row.mac, associatedData(row.conversation, row.id));
    if (!plaintext)
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Chat cache row failed to unseal"));
    const Json object = JsonRead::parse(*plaintext);
    if (!object.is_object())
        throw ClientError::chatCache(ClientError::Kind::Format, QStringLiteral("Unsupported chat cache payload"));
    return ChatMessageCodec::decode(object);
}
