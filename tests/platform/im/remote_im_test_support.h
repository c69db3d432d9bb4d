/*
 * Gives tests of the remote SDK one object that turns listener callbacks into data they can
 * compare. State changes and other short events go into one text list that keeps their order,
 * while receipts, conversations, statuses and progress go into typed lists; a new message goes
 * into both. The helper at the end initialises an SDK and hands the same recorder to it for every
 * listener kind. The SDK is given the recorder's address, so the recorder has to stay alive as
 * long as callbacks can arrive.
 */
#pragma once

#include "platform/im/im_sdk_listeners.h"
#include "platform/im/remote_im_sdk.h"
#include "support/run_task.h"

#include <QStringList>

#include <gtest/gtest.h>

// Records what a remote SDK's listeners hear, as short texts in order, and the records themselves.
class RemoteImRecorder final : public ImSdkConnectionListener,
                               public ImSdkAdvancedMessageListener,
                               public ImSdkConversationListener,
                               public ImSdkGroupListener,
                               public ImSdkUserStatusListener {
public:
    QStringList events;
    QList<ImSdkMessage> received;
    QList<ImSdkConversation> conversations;
    QList<ImSdkC2cReadReceipt> c2cReceipts;
    QList<ImSdkGroupReadReceipt> groupReceipts;
    QList<int> progress;
    QList<ImSdkUserStatus> statuses;

    void onConnecting() override { events << QStringLiteral("connecting"); }
    void onConnectSuccess() override { events << QStringLiteral("connected"); }
    // Only the code is kept, so a failure with code 7 reads "failed:7" whatever its description
    // says.
    void onConnectFailed(int code, const QString &) override { events << QStringLiteral("failed:%1").arg(code); }
    void onKickedOffline() override { events << QStringLiteral("kicked"); }
    void onUserSigExpired() override { events << QStringLiteral("sigExpired"); }
    void onRecvNewMessage(const ImSdkMessage &message) override
    {
        events << QStringLiteral("message");
        received << message;
    }
    void onRecvMessageRevoked(const QString &msgId) override { events << QStringLiteral("revoked:") + msgId; }
    // Batches are flattened into one list and leave no text in events, so a test has to look at
    // the list itself.
    void onRecvC2cReadReceipt(const QList<ImSdkC2cReadReceipt> &receipts) override { c2cReceipts << receipts; }
    void onRecvMessageReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) override { groupReceipts << receipts; }
    void onSendMessageProgress(const ImSdkMessage &, int value) override { progress << value; }
    // Shares its list with the changed callback, so a conversation reported as new and then
    // changed appears twice.
    void onNewConversation(const QList<ImSdkConversation> &list) override { conversations << list; }
    void onConversationChanged(const QList<ImSdkConversation> &list) override { conversations << list; }
    void onTotalUnreadMessageCountChanged(qint64 total) override { events << QStringLiteral("total:%1").arg(total); }
    void onMemberKicked(const QString &groupId, const ImSdkGroupMemberInfo &op, const QList<ImSdkGroupMemberInfo> &members) override
    {
        // Only the first member is named: operator u1 removing u2 and u3 from g gives
        // "kicked:g:u1:u2". With an empty list, value(0) yields a default member instead of
        // reading out of range.
        events << QStringLiteral("kicked:%1:%2:%3").arg(groupId, op.userId, members.value(0).userId);
    }
    void onUserStatusChanged(const QList<ImSdkUserStatus> &list) override { statuses << list; }

    // Compares whole entries, so "kicked" does not match a member's "kicked:g:u1:u2".
    [[nodiscard]] bool heard(const QString &event) const { return events.contains(event); }
};

// A remote SDK initialised with every listener registered on the recorder.
inline void remoteImAttach(RemoteImSdk &sdk, RemoteImRecorder &recorder, qint64 sdkAppId = 1400000001)
{
    EXPECT_TRUE(testsupport::runTask(sdk.initSdk(sdkAppId, &recorder)).data);
    testsupport::runTask(sdk.addAdvancedMessageListener(&recorder));
    testsupport::runTask(sdk.addConversationListener(&recorder));
    testsupport::runTask(sdk.addGroupListener(&recorder));
    testsupport::runTask(sdk.addUserStatusListener(&recorder));
}
