#pragma once

#include "models/im/im_conversation.h"
#include "models/im/im_conversation_key.h"
#include "models/im/im_event.h"
#include "models/im/im_message.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class GroupCaptureTrustStore;
struct ImSdkC2cReadReceipt;
struct ImSdkConversation;
struct ImSdkGroupReadReceipt;
struct ImSdkMessage;

// Turns the chat SDK's messages, conversations and read receipts into the client's records. Only the chat
// client calls it. Every operation is synchronous and total: a field that is missing or odd gives its
// documented default. A group's screen-capture notice is believed only from a sender that the capture trust
// store names for that group; without a store no notice is trusted.
class TencentImModelMapper final {
public:
    // `clock` gives "now" to a group message that came without a send time; it must outlive the mapper.
    TencentImModelMapper(std::shared_ptr<GroupCaptureTrustStore> trustStore, Clock &clock);

    [[nodiscard]] ImMessage message(const ImSdkMessage &sdkMessage) const;
    // None for the system conversation and for any conversation that cannot be mapped (logged).
    [[nodiscard]] std::optional<ImConversation> conversation(const ImSdkConversation &sdkConversation) const;
    // Whether a conversation that conversation() rejected should make the client reload the list.
    [[nodiscard]] bool shouldRequestSyncAfterRejectedConversation(const ImSdkConversation &sdkConversation) const;
    // False for the group reports that are never shown: neither published nor used as a preview.
    [[nodiscard]] bool shouldIncludeMessage(const ImSdkMessage &sdkMessage) const;
    // "c2c_<peer>" or "group_<group id>"; none for anything else.
    [[nodiscard]] static std::optional<ImConversationKey> conversationKeyFromProviderId(const QString &providerId);
    // The receipts whose ids are known and whose counts are not negative.
    [[nodiscard]] QList<ImGroupReadReceipt> groupReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) const;
    // One receipt per peer with its latest time, peers in the order they first appear.
    [[nodiscard]] QList<ImC2cReadReceipt> c2cReadReceipts(const QList<ImSdkC2cReadReceipt> &receipts) const;

private:
    std::shared_ptr<GroupCaptureTrustStore> m_trustStore;
    Clock &m_clock;
};
