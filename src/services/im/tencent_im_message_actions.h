#pragma once

#include "models/im/im_event.h"
#include "models/im/im_group_creation.h"
#include "models/im/im_group_read_members.h"
#include "models/im/im_message.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class TencentImAccount;

// The chat client's actions on single messages and groups: recall and local deletion (through the SDK handle of
// the message), the read state of a conversation, group read receipts and read members, and group creation.
class TencentImMessageActions final {
public:
    explicit TencentImMessageActions(TencentImAccount &account);

    [[nodiscard]] QCoro::Task<void> revokeMessage(ImMessage message);
    [[nodiscard]] QCoro::Task<void> deleteMessageLocally(ImMessage message);
    [[nodiscard]] QCoro::Task<void> markConversationRead(ImConversationKey key);
    [[nodiscard]] QCoro::Task<QList<ImGroupReadReceipt>> loadGroupReadReceipts(QStringList messageIds);
    [[nodiscard]] QCoro::Task<void> reportGroupReadReceipts(QStringList messageIds);
    [[nodiscard]] QCoro::Task<ImGroupReadMemberPage> loadGroupReadMembers(ImMessage message, QString cursor, bool read);
    [[nodiscard]] QCoro::Task<ImCreatedGroup> createGroup(ImGroupCreationRequest request);

private:
    TencentImAccount &m_account;
};
