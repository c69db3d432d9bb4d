/*
 * Gives tests an in-process chat service with SDK clients on it, and records what each client is
 * told. connect() adds an account, builds an SDK on the shared service and clock, registers one
 * listener for all kinds of push and normally logs in. sendText() then sends through one client,
 * and pushes end up in the lists of whichever listeners hear them. SDK calls are coroutines that
 * await() runs to their end; sendText() also drains the event loop before it returns, so a test
 * can read the lists straight after it.
 */
#pragma once

#include "platform/im/im_sdk_codes.h"
#include "platform/im/im_sdk_listeners.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <memory>

// Records every push a client hears, in order, as short texts plus the records themselves.
class RecordingImListener final : public ImSdkConnectionListener,
                                  public ImSdkAdvancedMessageListener,
                                  public ImSdkConversationListener,
                                  public ImSdkGroupListener,
                                  public ImSdkUserStatusListener {
public:
    // Notices are kept as a name with its arguments after colons, for example "revoked:m-1". A new
    // message writes both here and to its own list; conversations, totals, receipts, progress and
    // statuses write to their own lists alone, so their order relative to these texts is not kept.
    QStringList events;
    QList<ImSdkMessage> received;
    QList<ImSdkConversation> conversations; // latest first seen last
    QList<qint64> totals;
    QList<ImSdkC2cReadReceipt> c2cReceipts;
    QList<ImSdkGroupReadReceipt> groupReceipts;
    QList<int> progress;
    QList<ImSdkUserStatus> statuses;

    void onConnecting() override { events << QStringLiteral("connecting"); }
    void onConnectSuccess() override { events << QStringLiteral("connectSuccess"); }
    void onKickedOffline() override { events << QStringLiteral("kickedOffline"); }
    void onUserSigExpired() override { events << QStringLiteral("userSigExpired"); }
    void onSelfInfoUpdated(const ImSdkUserFullInfo &info) override { events << QStringLiteral("selfInfo:") + info.nickName; }
    void onRecvNewMessage(const ImSdkMessage &message) override
    {
        events << QStringLiteral("message");
        received << message;
    }
    void onRecvMessageRevoked(const QString &msgId) override { events << QStringLiteral("revoked:") + msgId; }
    void onRecvC2cReadReceipt(const QList<ImSdkC2cReadReceipt> &receipts) override { c2cReceipts << receipts; }
    void onRecvMessageReadReceipts(const QList<ImSdkGroupReadReceipt> &receipts) override { groupReceipts << receipts; }
    void onSendMessageProgress(const ImSdkMessage &, int value) override { progress << value; }
    // New and changed conversations go into the same list, so one id can appear many times;
    // conversation() relies on later entries being the newer state.
    void onNewConversation(const QList<ImSdkConversation> &list) override { conversations << list; }
    void onConversationChanged(const QList<ImSdkConversation> &list) override { conversations << list; }
    void onConversationDeleted(const QStringList &ids) override { events << QStringLiteral("deleted:") + ids.join(u','); }
    void onTotalUnreadMessageCountChanged(qint64 total) override { totals << total; }
    void onMemberLeave(const QString &groupId, const ImSdkGroupMemberInfo &member) override
    {
        events << QStringLiteral("memberLeave:%1:%2").arg(groupId, member.userId);
    }
    void onQuitFromGroup(const QString &groupId) override { events << QStringLiteral("quit:") + groupId; }
    void onGroupDismissed(const QString &groupId, const ImSdkGroupMemberInfo &op) override
    {
        events << QStringLiteral("dismissed:%1:%2").arg(groupId, op.userId);
    }
    void onGroupInfoChanged(const QString &groupId, const QList<ImSdkGroupChangeInfo> &changes) override
    {
        // Only the first change is written down. value(0) gives a default-constructed entry when
        // the list is empty, so an empty push is still recorded instead of failing on an index.
        events << QStringLiteral("infoChanged:%1:%2:%3").arg(groupId).arg(changes.value(0).type).arg(changes.value(0).value);
    }
    void onGrantAdministrator(const QString &groupId, const ImSdkGroupMemberInfo &, const QList<ImSdkGroupMemberInfo> &members) override
    {
        events << QStringLiteral("admin:%1:%2").arg(groupId, members.value(0).userId);
    }
    void onUserStatusChanged(const QList<ImSdkUserStatus> &list) override { statuses << list; }

    // The last pushed state of one conversation.
    [[nodiscard]] std::optional<ImSdkConversation> conversation(const QString &id) const
    {
        // Walks from the back because pushes are appended: if one id was pushed with 1 and later
        // with 2 unread messages, the entry with 2 is found first. An id that was never pushed
        // gives nullopt.
        for (auto it = conversations.crbegin(); it != conversations.crend(); ++it)
            if (it->conversationId == id)
                return *it;
        return std::nullopt;
    }
};

// One user's end of the chat. Members are destroyed in reverse order of declaration, so the SDK
// goes before the listener it has a raw pointer to; swapping the two fields would break that.
struct LocalImClient {
    RecordingImListener listener; // outlives the SDK that points at it
    std::unique_ptr<LocalImSdk> sdk;
};

class LocalImFixture : public ::testing::Test {
protected:
    template<typename T> T await(QCoro::Task<T> task) { return testsupport::runTask(std::move(task)); }

    // An SDK of its own for the user, initialised, with every listener, and (unless told) logged in.
    std::unique_ptr<LocalImClient> connect(const QString &userId, bool logIn = true)
    {
        // The second argument is the user id in capitals, so a test can tell the two apart: "u1"
        // comes with "U1".
        service.addAccount(userId, userId.toUpper());
        auto client = std::make_unique<LocalImClient>();
        client->sdk = std::make_unique<LocalImSdk>(service, clock);
        auto &sdk = *client->sdk;
        // The result's data has to be true as well, not just the call finished. The SDK gets the
        // raw address of the listener, which stays valid when the client is returned because the
        // client lives on the heap.
        EXPECT_TRUE(await(sdk.initSdk(service.sdkAppId(), &client->listener)).data);
        await(sdk.addAdvancedMessageListener(&client->listener));
        await(sdk.addConversationListener(&client->listener));
        await(sdk.addGroupListener(&client->listener));
        await(sdk.addUserStatusListener(&client->listener));
        // Login comes after all listeners are in place, so pushes that it sets off are recorded
        // too. With logIn false a test gets an initialised SDK and can try calls before login or
        // log in by itself.
        if (logIn) {
            EXPECT_EQ(await(sdk.login(userId, service.issueUserSig(userId, std::chrono::hours(1)))).code, 0);
        }
        return client;
    }

    // Sends in the SDK's two steps: create the message, then send it with its target. For a group
    // message the receiver is left empty and groupId is set. The returned record is the one from
    // the send, not the created draft, so use it for later calls on the message.
    ImSdkMessage sendText(LocalImClient &from, const QString &text, const QString &receiver, const QString &groupId = {},
        const QStringList &atUsers = {}, bool receipt = false)
    {
        auto created = await(from.sdk->createTextAtMessage(text, atUsers));
        EXPECT_EQ(created.code, 0);
        ImSdkSendParams params;
        params.message = created.data.message;
        params.receiver = receiver;
        params.groupId = groupId;
        params.needReadReceipt = receipt;
        auto sent = await(from.sdk->sendMessage(params, {}));
        EXPECT_EQ(sent.code, 0) << text.toStdString();
        // Lets queued pushes reach the listeners before the caller looks at them.
        testsupport::drainEvents();
        return sent.data;
    }

    ImSdkHistoryQuery c2cQuery(const QString &peer, int count) const
    {
        ImSdkHistoryQuery query;
        query.userId = peer;
        query.count = count;
        return query;
    }

    // Declared before the service because the service is constructed from it; with the order
    // reversed the service would be given a clock that does not exist yet.
    testsupport::FakeClock clock;
    LocalImService service{clock};
};
