#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <memory>

class ChatCacheDatabase;

// The file layer of the chat read cache: one directory per chat binding, named by the binding, holding
// "messages.sqlite". A binding that is not 64 lower-case hexadecimal characters is refused with
// "Invalid chat cache namespace" before any path is formed.
class ChatCacheFiles {
public:
    virtual ~ChatCacheFiles() = default;

    // The database of the binding under `key` (32 bytes); its directory and file are made on first use.
    [[nodiscard]] virtual std::shared_ptr<ChatCacheDatabase> open(const QString &binding, const QByteArray &key) = 0;
    // Deletes the binding's directory with everything in it, when it exists.
    [[nodiscard]] virtual QCoro::Task<void> remove(QString binding) = 0;

    // Throws ClientError::chatCache unless the binding is a well-formed directory name.
    static void checkBinding(const QString &binding);

protected:
    ChatCacheFiles() = default;
    ChatCacheFiles(const ChatCacheFiles &) = delete;
    ChatCacheFiles &operator=(const ChatCacheFiles &) = delete;
};

// The files under "chat_read_v1" in the given cache directory.
class NativeChatCacheFiles final : public ChatCacheFiles {
public:
    explicit NativeChatCacheFiles(QString cacheDirectory);

    [[nodiscard]] std::shared_ptr<ChatCacheDatabase> open(const QString &binding, const QByteArray &key) override;
    [[nodiscard]] QCoro::Task<void> remove(QString binding) override;

    // The "chat_read_v1" directory.
    [[nodiscard]] QString root() const { return m_root; }
    [[nodiscard]] QString directoryOf(const QString &binding) const;

private:
    QString m_root;
};

// The file layer of this platform, in the per-application cache directory.
[[nodiscard]] std::unique_ptr<ChatCacheFiles> createChatCacheFiles();
