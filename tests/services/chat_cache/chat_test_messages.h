/*
 * Builds sample chat messages for tests, each differing in id and, if asked, in time and
 * conversation, and reduces a message list to its ids so that content and order can be compared at
 * once.
 */
#pragma once

#include "models/im/im_message.h"

#include <chrono>

namespace chattest {

using namespace std::chrono_literals;

inline const Instant kBase = Instant::fromMicros(1'714'536'000'000'000); // 2024-05-01T04:00:00Z

// A received text message, which the cache always accepts.
inline ImMessage text(const QString &id, Instant sentAt = kBase, ImConversationKey key = ImConversationKey::c2c("peer"))
{
    ImMessage m;
    m.id = id;
    m.conversationKey = key;
    // With the default key the sender is the peer itself; any other kind of conversation gets the
    // fixed sender "member".
    m.senderId = key.kind == ImConversationKind::C2c ? key.targetId : QStringLiteral("member");
    m.text = QStringLiteral("text of ") + id;
    m.sentAt = sentAt;
    m.deliveryState = ImMessageDeliveryState::Sent;
    return m;
}

inline ImMessage mine(const QString &id, Instant sentAt = kBase, ImConversationKey key = ImConversationKey::c2c("peer"))
{
    ImMessage m = text(id, sentAt, key);
    m.isMine = true;
    // Replaces the sender that text() chose, so that isMine and senderId agree.
    m.senderId = QStringLiteral("me");
    return m;
}

inline QStringList ids(const QList<ImMessage> &messages)
{
    QStringList out;
    for (const ImMessage &m : messages)
        out.append(m.id);
    return out;
}

} // namespace chattest
