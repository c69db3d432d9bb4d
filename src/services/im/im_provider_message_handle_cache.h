#pragma once

#include "models/im/im_conversation_key.h"
#include "utils/instant.h"

#include <QHash>
#include <QString>

#include <iterator>
#include <list>
#include <optional>
#include <utility>

// The identity of one remembered SDK message: the account it was read under, its conversation and its id.
struct ImProviderMessageHandleKey final {
    QString account;
    ImConversationKind kind = ImConversationKind::C2c;
    QString targetId;
    QString messageId;

    // The three texts trimmed; none when any of them is blank.
    [[nodiscard]] static std::optional<ImProviderMessageHandleKey> tryCreate(
        const QString &account, const ImConversationKey &conversationKey, const QString &messageId);

    [[nodiscard]] ImConversationKey conversationKey() const;

    friend bool operator==(const ImProviderMessageHandleKey &, const ImProviderMessageHandleKey &) = default;
};

[[nodiscard]] size_t qHash(const ImProviderMessageHandleKey &key, size_t seed = 0) noexcept;

template<typename Handle> struct ImProviderMessageHandleEntry final {
    ImProviderMessageHandleKey key;
    Handle handle;
    std::optional<Instant> sentAt;
};

// The SDK's own objects of the messages the client saw last, so that recall, local deletion and media
// downloads can hand the SDK the object it expects. Bounded, least recently used first out: a long chat does
// not keep every SDK object alive. Keys carry the account, so an entry never answers for another account.
template<typename Handle> class ImProviderMessageHandleCache final {
public:
    using Entry = ImProviderMessageHandleEntry<Handle>;
    static constexpr int kDefaultCapacity = 200;

    explicit ImProviderMessageHandleCache(int capacity = kDefaultCapacity)
        : m_capacity(capacity)
    {
    }

    void put(const QString &account, const ImConversationKey &conversationKey, Handle handle, const QString &messageId,
        std::optional<Instant> sentAt)
    {
        const auto key = ImProviderMessageHandleKey::tryCreate(account, conversationKey, messageId);
        if (!key)
            return;
        erase(*key);
        m_order.push_back(Entry { *key, std::move(handle), sentAt });
        m_index.insert(*key, std::prev(m_order.end()));
        while (static_cast<int>(m_order.size()) > m_capacity) {
            m_index.remove(m_order.front().key);
            m_order.pop_front();
        }
    }

    // A hit becomes the most recently used entry.
    [[nodiscard]] std::optional<Entry> getEntry(
        const QString &account, const ImConversationKey &conversationKey, const QString &messageId)
    {
        const auto key = ImProviderMessageHandleKey::tryCreate(account, conversationKey, messageId);
        if (!key)
            return std::nullopt;
        const auto found = m_index.constFind(*key);
        if (found == m_index.constEnd())
            return std::nullopt;
        return touch(found.value());
    }

    [[nodiscard]] std::optional<Handle> get(
        const QString &account, const ImConversationKey &conversationKey, const QString &messageId)
    {
        auto entry = getEntry(account, conversationKey, messageId);
        if (!entry)
            return std::nullopt;
        return std::move(entry->handle);
    }

    // The most recently used entry of the account with that message id, in any conversation.
    [[nodiscard]] std::optional<Entry> findByMessageId(const QString &account, const QString &messageId)
    {
        const QString trimmedAccount = account.trimmed();
        const QString trimmedId = messageId.trimmed();
        if (trimmedAccount.isEmpty() || trimmedId.isEmpty())
            return std::nullopt;
        for (auto it = m_order.end(); it != m_order.begin();) {
            --it;
            if (it->key.account == trimmedAccount && it->key.messageId == trimmedId)
                return touch(it);
        }
        return std::nullopt;
    }

    std::optional<Handle> remove(
        const QString &account, const ImConversationKey &conversationKey, const QString &messageId)
    {
        const auto key = ImProviderMessageHandleKey::tryCreate(account, conversationKey, messageId);
        if (!key)
            return std::nullopt;
        const auto found = m_index.constFind(*key);
        if (found == m_index.constEnd())
            return std::nullopt;
        std::optional<Handle> handle = std::move(found.value()->handle);
        erase(*key);
        return handle;
    }

    void clear()
    {
        m_index.clear();
        m_order.clear();
    }

    [[nodiscard]] int length() const { return static_cast<int>(m_order.size()); }
    [[nodiscard]] int capacity() const { return m_capacity; }

private:
    using Iterator = typename std::list<Entry>::iterator;

    Entry touch(Iterator it)
    {
        m_order.splice(m_order.end(), m_order, it); // iterators stay valid
        return *it;
    }

    void erase(const ImProviderMessageHandleKey &key)
    {
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd())
            return;
        m_order.erase(found.value());
        m_index.remove(key);
    }

    int m_capacity;
    std::list<Entry> m_order; // least recently used first
    QHash<ImProviderMessageHandleKey, Iterator> m_index;
};
