/*
 * Stands between the chat client and a working SDK. Calls go to the wrapped SDK; some first append
 * an entry to one ordered text log, and the add and init calls also keep the listener pointer.
 * History pages, conversation pages and conversation deletion can be answered by the test instead,
 * and their entry is logged before that choice, so a stubbed call still counts. Stubbed answers
 * travel through a coroutine that yields to the event loop before it settles. The listener
 * pointers give a test a way to fire callbacks by hand, once the client has registered.
 */
#pragma once

#include "platform/im/im_sdk.h"
#include "platform/im/im_sdk_listeners.h"

#include <qcoro/qcorotimer.h>

#include <QList>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

// An SDK in front of another one (a LocalImSdk) that records the lifecycle calls, the history queries and
// the listeners it was given, so a test can assert what the chat client asked for, answer a history query
// with a page of its own, or call a listener with records the local service would never produce.
class RecordingImSdk final : public ImSdk {
public:
    using HistoryAnswer = std::function<std::optional<ImSdkResult<QList<ImSdkMessage>>>(const ImSdkHistoryQuery &)>;

    // Holds a reference only, so the inner SDK must outlive this object.
    explicit RecordingImSdk(ImSdk &inner)
        : m_inner(inner)
    {
    }

    // One entry per logged call, in call order. Some entries carry an argument after a colon, such
    // as "login:alice" or "getConversationList:0"; others are the bare name.
    QStringList calls;
    // Copies of the queries in call order, including those a test's answer served. The log entry
    // for history has no argument, so this list is where paging parameters can be checked.
    QList<ImSdkHistoryQuery> historyQueries;
    // May also return nullopt for a single query, which sends just that query to the inner SDK.
    HistoryAnswer historyAnswer; // none answers through the inner SDK
    using ConversationPageAnswer
        = std::function<std::optional<ImSdkResult<ImSdkConversationPage>>(const QString &nextSeq)>;
    // Gets the cursor exactly as the client passed it; nullopt falls through to the inner SDK.
    ConversationPageAnswer conversationPageAnswer;
    // A fixed value, not a function: while set, it answers each deletion whatever ids were asked
    // for, until the test resets it.
    std::optional<ImSdkResult<QList<ImSdkConversationOperationResult>>> deleteConversationsAnswer;
    // The listener pointers are borrowed, null until the matching call arrives, and overwritten by
    // a later registration. The inner SDK gets the same pointer, so its own events reach the
    // client directly and not through this class.
    ImSdkConnectionListener *connectionListener = nullptr;
    ImSdkAdvancedMessageListener *messageListener = nullptr;
    ImSdkConversationListener *conversationListener = nullptr;
    ImSdkGroupListener *groupListener = nullptr;

    // Compares whole entries. After a call with cursor "0", count("getConversationList:0") is 1
    // while count("getConversationList") is 0, because the argument is part of the entry.
    [[nodiscard]] int count(const QString &call) const { return static_cast<int>(calls.count(call)); }

    QCoro::Task<ImSdkResult<bool>> initSdk(qint64 sdkAppId, ImSdkConnectionListener *listener) override
    {
        calls << QStringLiteral("initSdk");
        // Kept before forwarding, so it is set even when the inner initialisation reports a
        // failure.
        connectionListener = listener;
        return m_inner.initSdk(sdkAppId, listener);
    }
    QCoro::Task<ImSdkResult<void>> unInitSdk() override
    {
        calls << QStringLiteral("unInitSdk");
        return m_inner.unInitSdk();
    }
    QCoro::Task<ImSdkResult<void>> login(const QString &userId, const QString &userSig) override
    {
        // The user id goes into the entry, the signature does not.
        calls << QStringLiteral("login:") + userId;
        return m_inner.login(userId, userSig);
    }
    QCoro::Task<ImSdkResult<void>> logout() override
    {
        calls << QStringLiteral("logout");
        return m_inner.logout();
    }
    QCoro::Task<ImSdkResult<void>> addAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override
    {
        calls << QStringLiteral("addMessageListener");
        messageListener = listener;
        return m_inner.addAdvancedMessageListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> removeAdvancedMessageListener(ImSdkAdvancedMessageListener *listener) override
    {
        calls << QStringLiteral("removeMessageListener");
        // The kept pointer is left in place, as in the other remove methods, so a test can still
        // deliver a late callback. The listener object itself must then still be alive.
        return m_inner.removeAdvancedMessageListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> addConversationListener(ImSdkConversationListener *listener) override
    {
        calls << QStringLiteral("addConversationListener");
        conversationListener = listener;
        return m_inner.addConversationListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> removeConversationListener(ImSdkConversationListener *listener) override
    {
        calls << QStringLiteral("removeConversationListener");
        return m_inner.removeConversationListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> addGroupListener(ImSdkGroupListener *listener) override
    {
        calls << QStringLiteral("addGroupListener");
        groupListener = listener;
        return m_inner.addGroupListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> removeGroupListener(ImSdkGroupListener *listener) override
    {
        calls << QStringLiteral("removeGroupListener");
        return m_inner.removeGroupListener(listener);
    }
    QCoro::Task<ImSdkResult<QList<ImSdkMessage>>> getHistoryMessageList(const ImSdkHistoryQuery &query) override
    {
        calls << QStringLiteral("getHistoryMessageList");
        // Recorded ahead of the answer, so historyQueries.last() is the newest request even when
        // it was answered by the test or failed.
        historyQueries << query;
        if (historyAnswer) {
            // Two separate checks: an unset function must not be called, since an empty
            // std::function throws, and a set one may still decline this query.
            if (auto answer = historyAnswer(query))
                return answerLater(std::move(*answer));
        }
        // Returns the inner task as it is. This method is no coroutine itself, so logging happens
        // during the call and not when the task is awaited.
        return m_inner.getHistoryMessageList(query);
    }

    // From here on, methods without an append to the log pass straight through. An assertion on
    // the log covers only methods that append to it; to assert on another one, add its entry here
    // first.
    QCoro::Task<ImSdkResult<int>> getLoginStatus() override { return m_inner.getLoginStatus(); }
    QCoro::Task<ImSdkResult<QString>> getLoginUser() override { return m_inner.getLoginUser(); }
    QCoro::Task<ImSdkResult<void>> addUserStatusListener(ImSdkUserStatusListener *listener) override
    {
        return m_inner.addUserStatusListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> removeUserStatusListener(ImSdkUserStatusListener *listener) override
    {
        return m_inner.removeUserStatusListener(listener);
    }
    QCoro::Task<ImSdkResult<void>> setSelfInfo(const QString &nickName, const QString &faceUrl) override
    {
        return m_inner.setSelfInfo(nickName, faceUrl);
    }
    QCoro::Task<ImSdkResult<QList<ImSdkUserFullInfo>>> getUsersInfo(const QStringList &userIds) override
    {
        return m_inner.getUsersInfo(userIds);
    }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextMessage(const QString &text) override
    {
        return m_inner.createTextMessage(text);
    }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createTextAtMessage(
        const QString &text, const QStringList &atUserList) override
    {
        return m_inner.createTextAtMessage(text, atUserList);
    }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createImageMessage(const QString &imagePath) override
    {
        return m_inner.createImageMessage(imagePath);
    }
    QCoro::Task<ImSdkResult<ImSdkMessageCreateResult>> createFileMessage(
        const QString &filePath, const QString &fileName) override
    {
        return m_inner.createFileMessage(filePath, fileName);
    }
    QCoro::Task<ImSdkResult<ImSdkMessage>> sendMessage(
        const ImSdkSendParams &params, ImSdkMessageIdCallback onMessageId) override
    {
        return m_inner.sendMessage(params, onMessageId);
    }
    QCoro::Task<ImSdkResult<void>> revokeMessage(const ImSdkMessage &message) override
    {
        return m_inner.revokeMessage(message);
    }
    QCoro::Task<ImSdkResult<void>> deleteMessageFromLocalStorage(const ImSdkMessage &message) override
    {
        return m_inner.deleteMessageFromLocalStorage(message);
    }
    QCoro::Task<ImSdkResult<ImSdkMessage>> getMessageOnlineUrl(const ImSdkMessage &message) override
    {
        return m_inner.getMessageOnlineUrl(message);
    }
    QCoro::Task<ImSdkResult<void>> downloadMessage(
        const ImSdkMessage &message, const QString &targetPath, ImSdkDownloadCallback onProgress) override
    {
        return m_inner.downloadMessage(message, targetPath, onProgress);
    }
    QCoro::Task<ImSdkResult<void>> sendMessageReadReceipts(const QStringList &msgIds) override
    {
        return m_inner.sendMessageReadReceipts(msgIds);
    }
    QCoro::Task<ImSdkResult<QList<ImSdkGroupReadReceipt>>> getMessageReadReceipts(const QStringList &msgIds) override
    {
        return m_inner.getMessageReadReceipts(msgIds);
    }
    QCoro::Task<ImSdkResult<ImSdkGroupReadMemberPage>> getGroupMessageReadMemberList(
        const QString &msgId, ImSdkReadMemberFilter filter, qint64 nextSeq) override
    {
        return m_inner.getGroupMessageReadMemberList(msgId, filter, nextSeq);
    }
    QCoro::Task<ImSdkResult<void>> pinConversation(const QString &conversationId, bool isPinned) override
    {
        return m_inner.pinConversation(conversationId, isPinned);
    }
    QCoro::Task<ImSdkResult<void>> cleanConversationUnreadMessageCount(const QString &conversationId) override
    {
        return m_inner.cleanConversationUnreadMessageCount(conversationId);
    }
    QCoro::Task<ImSdkResult<qint64>> getTotalUnreadMessageCount() override
    {
        return m_inner.getTotalUnreadMessageCount();
    }
    QCoro::Task<ImSdkResult<void>> setC2cReceiveMessageOpt(const QStringList &userIds, ImSdkReceiveOpt opt) override
    {
        return m_inner.setC2cReceiveMessageOpt(userIds, opt);
    }
    QCoro::Task<ImSdkResult<QString>> createGroup(const ImSdkCreateGroupParams &params) override
    {
        return m_inner.createGroup(params);
    }
    QCoro::Task<ImSdkResult<void>> subscribeUserStatus(const QStringList &userIds) override
    {
        return m_inner.subscribeUserStatus(userIds);
    }
    QCoro::Task<ImSdkResult<void>> unsubscribeUserStatus(const QStringList &userIds) override
    {
        return m_inner.unsubscribeUserStatus(userIds);
    }
    QCoro::Task<ImSdkResult<QList<ImSdkUserStatus>>> getUserStatus(const QStringList &userIds) override
    {
        return m_inner.getUserStatus(userIds);
    }
    QCoro::Task<ImSdkResult<ImSdkConversationPage>> getConversationList(const QString &nextSeq) override
    {
        // The cursor is appended untouched, so the log also shows whether the client trimmed it: a
        // page that hands out " 7 " should lead to an entry ending in ":7".
        calls << QStringLiteral("getConversationList:") + nextSeq;
        if (conversationPageAnswer) {
            if (auto answer = conversationPageAnswer(nextSeq))
                return answerLater(std::move(*answer));
        }
        return m_inner.getConversationList(nextSeq);
    }
    QCoro::Task<ImSdkResult<QList<ImSdkConversationOperationResult>>> deleteConversationList(
        const QStringList &conversationIds) override
    {
        // Ids are joined with commas in the given order, so two ids give
        // "deleteConversationList:c2c_bob,c2c_carol".
        calls << QStringLiteral("deleteConversationList:") + conversationIds.join(u',');
        if (deleteConversationsAnswer)
            return answerLater(*deleteConversationsAnswer);
        return m_inner.deleteConversationList(conversationIds);
    }

private:
    // Settled on a later turn of the event loop, as the SDK settles every answer.
    template<typename T> static QCoro::Task<ImSdkResult<T>> answerLater(ImSdkResult<T> answer)
    {
        // A zero delay still suspends until the event loop runs its timer. QCoro tasks start at
        // once, so without this wait the answer would be ready before the caller awaited it, and
        // code that must survive a suspension would go untested. The answer is taken by value
        // because the coroutine outlives the call that started it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        co_return answer;
    }

    // Not owned.
    ImSdk &m_inner;
};
