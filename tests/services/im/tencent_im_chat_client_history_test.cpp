/*
 * Checks how the chat client turns SDK history answers into lists and pages of messages, and how
 * those loads fill its handle cache. Some tests let Bob send through the shared service and read
 * the real conversation back. Others put a fixed page into the recording SDK's historyAnswer, or a
 * failing code into the local SDK's script, to reach shapes and errors a normal chat would not
 * give. The queries the client sent are read back from historyQueries. Alice is logged in before
 * each test body runs.
 */
#include "services/im/tencent_im_chat_client_fixture.h"

using namespace std::chrono_literals;

namespace {

const ImConversationKey kHistoryBobKey = ImConversationKey::c2c(QStringLiteral("bob"));
const ImConversationKey kHistoryGroupKey = ImConversationKey::group(QStringLiteral("@TGS#1"));

// A group text by Bob; `second` is its send time in seconds.
ImSdkMessage historyGroupText(const QString &id, qint64 second)
{
    ImSdkMessage message;
    message.msgId = id;
    message.groupId = QStringLiteral("@TGS#1");
    message.sender = QStringLiteral("bob");
    message.timestamp = second;
    message.elemType = static_cast<int>(ImSdkElemType::Text);
    message.textElem = ImSdkTextElem { QStringLiteral("text ") + id };
    // The status decides whether the client treats the message as normal: the handle test below
    // swaps it for LocalRevoked to get a recalled one.
    message.status = static_cast<int>(ImSdkMessageStatus::SendSucc);
    return message;
}

// A message that takes a place in the raw SDK page but is dropped from the client's result. It
// starts as a group text and swaps the text element for a report element, so that type and element
// agree.
ImSdkMessage historyHiddenReport(const QString &id, qint64 second)
{
    ImSdkMessage message = historyGroupText(id, second);
    message.elemType = static_cast<int>(ImSdkElemType::GroupReport);
    message.textElem.reset();
    message.groupReportElem = ImSdkGroupReportElem { 6, QStringLiteral("@TGS#1") };
    return message;
}

// Newest first, as the SDK answers: ids "g<count-1>" down to "g0".
QList<ImSdkMessage> historyGroupPage(int count, int firstSecond = 1000)
{
    QList<ImSdkMessage> page;
    // With a count of 3 and the default first second this gives g2 at 1002, g1 at 1001 and g0 at
    // 1000. The last entry is thus the oldest, the one the client takes as its next anchor.
    for (int i = count - 1; i >= 0; --i)
        page << historyGroupText(QStringLiteral("g%1").arg(i), firstSecond + i);
    return page;
}

} // namespace

class TencentImChatClientHistoryTest : public TencentImChatClientFixture {
protected:
    void SetUp() override
    {
        // The base setup must come first, since logIn needs the client and the service.
        TencentImChatClientFixture::SetUp();
        logIn();
    }

    void answerHistoryWith(QList<ImSdkMessage> page)
    {
        // The page is captured by value because the answer runs later, when the client queries. It
        // ignores the query, so the count and anchor asked for do not change what comes back.
        sdk->historyAnswer = [page](const ImSdkHistoryQuery &) {
            return std::optional<ImSdkResult<QList<ImSdkMessage>>>(ImSdkResult<QList<ImSdkMessage>> { 0, {}, page });
        };
    }
};

TEST_F(TencentImChatClientHistoryTest, TheLimitIsClampedIntoOneToAHundred)
{
    const struct {
        qint64 limit;
        int asked;
    } cases[] = { { 0, 1 }, { -5, 1 }, { 30, 30 }, { 500, 100 } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.limit);
        // Emptied for each row, so that the size check below proves one load makes exactly one
        // query.
        sdk->historyQueries.clear();
        await(client->loadMessages(kHistoryBobKey, row.limit));
        ASSERT_EQ(sdk->historyQueries.size(), 1);
        EXPECT_EQ(sdk->historyQueries.first().count, row.asked);
        EXPECT_EQ(sdk->historyQueries.first().userId, QStringLiteral("bob"));
        // A plain load leaves the type unset and gives no anchor, so it starts at the newest
        // message.
        EXPECT_FALSE(sdk->historyQueries.first().getType.has_value());
        EXPECT_TRUE(sdk->historyQueries.first().lastMsgId.isEmpty());
    }
}

TEST_F(TencentImChatClientHistoryTest, PagesThroughARealConversationByAnchor)
{
    QStringList sentIds;
    for (int i = 0; i < 35; ++i) {
        // Gives each message its own second, so the expected order does not depend on how ties are
        // settled.
        clock.advance(1s);
        sentIds << bobSends(QStringLiteral("message %1").arg(i)).msgId;
    }

    const ImHistoryPage newest = await(client->loadHistoryPage(kHistoryBobKey, std::nullopt, 30));
    ASSERT_EQ(newest.messages.size(), 30);
    EXPECT_EQ(newest.messages.first().id, sentIds.at(5)); // oldest first
    EXPECT_EQ(newest.messages.last().id, sentIds.at(34));
    // The 30 newest of 35 are indexes 5 to 34. The page was full, so its oldest message, index 5,
    // becomes the anchor of the next page.
    EXPECT_EQ(newest.nextBeforeMessageId, sentIds.at(5));

    const ImHistoryPage older = await(client->loadHistoryPage(kHistoryBobKey, newest.nextBeforeMessageId, 30));
    EXPECT_EQ(sdk->historyQueries.last().lastMsgId, sentIds.at(5));
    ASSERT_EQ(older.messages.size(), 5);
    EXPECT_EQ(older.messages.first().id, sentIds.at(0));
    // Only indexes 0 to 4 are left. Five messages for a limit of 30 is a short page, which ends
    // the paging.
    EXPECT_FALSE(older.nextBeforeMessageId.has_value());
}

TEST_F(TencentImChatClientHistoryTest, MessagesOfOneSecondComeInTheOrderTheyWereSent)
{
    // The clock stands still here, so all five messages share one time and sorting by time alone
    // could not tell them apart.
    QStringList sentIds;
    for (int i = 0; i < 5; ++i)
        sentIds << bobSends(QStringLiteral("same second %1").arg(i)).msgId;
    const auto idsOf = [](const QList<ImMessage> &messages) {
        QStringList out;
        for (const ImMessage &message : messages)
            out << message.id;
        return out;
    };
    EXPECT_EQ(idsOf(await(client->loadMessages(kHistoryBobKey))), sentIds);
    EXPECT_EQ(idsOf(await(client->loadHistoryPage(kHistoryBobKey, std::nullopt, 30)).messages), sentIds);

    // Without sequences, the service's order (newest first) turned round.
    answerHistoryWith({ historyGroupText(QStringLiteral("g3"), 5), historyGroupText(QStringLiteral("g2"), 5),
        historyGroupText(QStringLiteral("g1"), 5) });
    EXPECT_EQ(idsOf(await(client->loadMessages(kHistoryGroupKey))), QStringList({ "g1", "g2", "g3" }));
}

TEST_F(TencentImChatClientHistoryTest, FullnessCountsTheRawPageAndAStuckAnchorFails)
{
    // The reports go in at 0, 5, 10, 15 and 20, so the raw page has 30 entries and still ends with
    // g0. The client returns 25 messages but must go by the 30: counting visible ones would make
    // the page look short and stop the paging too early.
    QList<ImSdkMessage> withReports = historyGroupPage(25);
    for (int i = 0; i < 5; ++i)
        withReports.insert(i * 5, historyHiddenReport(QStringLiteral("r%1").arg(i), 2000 + i));
    answerHistoryWith(withReports);
    const ImHistoryPage page = await(client->loadHistoryPage(kHistoryGroupKey, std::nullopt, 30));
    EXPECT_EQ(page.messages.size(), 25);
    EXPECT_EQ(page.nextBeforeMessageId, QStringLiteral("g0"));
    EXPECT_EQ(sdk->historyQueries.last().groupId, QStringLiteral("@TGS#1"));

    // Twelve raw entries for a limit of 30 is a short page, so there is no next anchor.
    answerHistoryWith(historyGroupPage(12));
    EXPECT_FALSE(await(client->loadHistoryPage(kHistoryGroupKey, QStringLiteral("g40"), 30)).nextBeforeMessageId);

    // A full page ending in the very message that was the anchor would yield the same anchor
    // again, and a caller would loop on it. The client fails instead.
    answerHistoryWith(historyGroupPage(30));
    const auto stuck = failure(client->loadHistoryPage(kHistoryGroupKey, QStringLiteral("g0"), 30));
    EXPECT_EQ(stuck.message(), QStringLiteral("历史消息分页未推进，请重试"));
    EXPECT_EQ(stuck.kind(), ImFailureKind::Unknown);

    // A full page needs an anchor from its last entry. An id of blanks cannot serve as one, so
    // this counts as being stuck too.
    QList<ImSdkMessage> noLastId = historyGroupPage(30);
    noLastId.last().msgId = QStringLiteral("  ");
    answerHistoryWith(noLastId);
    EXPECT_EQ(failure(client->loadHistoryPage(kHistoryGroupKey, std::nullopt, 30)).message(),
        QStringLiteral("历史消息分页未推进，请重试"));
}

TEST_F(TencentImChatClientHistoryTest, LoadFailuresCarryTheCode)
{
    localSdk->script().set(QStringLiteral("getHistoryMessageList"), { .code = 70001, .times = 1 });
    const auto error = failure(client->loadMessages(kHistoryBobKey));
    EXPECT_EQ(error.message(), QStringLiteral("加载聊天记录失败（错误码：70001）"));
    // Code 70001 also speaks of the login, so besides the exception the client emits a connection
    // failure with the same code.
    EXPECT_EQ(
        eventsOf<ImConnectionFailed>(), QList<ImConnectionFailed>({ { 70001, ImFailureKind::CredentialExpired } }));
}

TEST_F(TencentImChatClientHistoryTest, GroupMessagesBySequence)
{
    answerHistoryWith({ historyGroupText(QStringLiteral("g9"), 9), historyGroupText(QStringLiteral("g7"), 7) });
    // Sequences below 1 and repeats are dropped before the query: 0, -3, 7, 7, 9 becomes 7, 9, and
    // the count asked for is 2.
    const auto messages = await(client->loadGroupMessagesBySequence(kHistoryGroupKey, { 0, -3, 7, 7, 9 }));
    ASSERT_EQ(sdk->historyQueries.size(), 1);
    const ImSdkHistoryQuery &query = sdk->historyQueries.first();
    EXPECT_EQ(query.count, 2);
    EXPECT_EQ(query.messageSeqList, QList<qint64>({ 7, 9 }));
    EXPECT_EQ(query.getType, static_cast<int>(ImSdkHistoryType::CloudOlder));
    EXPECT_EQ(query.groupId, QStringLiteral("@TGS#1"));
    ASSERT_EQ(messages.size(), 2);
    // The answer came newest first, g9 before g7; the result is oldest first.
    EXPECT_EQ(messages.first().id, QStringLiteral("g7"));

    // With no usable sequence left the result is empty and no query is sent, so the recorded count
    // stays at 1.
    EXPECT_TRUE(await(client->loadGroupMessagesBySequence(kHistoryGroupKey, { 0, -1 })).isEmpty());
    EXPECT_EQ(sdk->historyQueries.size(), 1);
    EXPECT_EQ(failure(client->loadGroupMessagesBySequence(kHistoryBobKey, { 1 })).message(),
        QStringLiteral("仅群聊支持按消息序号加载历史消息"));

    localSdk->script().set(QStringLiteral("getHistoryMessageList"), { .code = 10007, .times = 1 });
    // The fixed answer is taken away so that the query reaches the local SDK and meets the
    // scripted code.
    sdk->historyAnswer = {};
    EXPECT_EQ(failure(client->loadGroupMessagesBySequence(kHistoryGroupKey, { 3 })).message(),
        QStringLiteral("加载置顶消息失败（错误码：10007）"));
}

TEST_F(TencentImChatClientHistoryTest, OnlyNormalMessagesAreRememberedAndLogoutForgetsThem)
{
    ImSdkMessage recalled = historyGroupText(QStringLiteral("gone"), 50);
    recalled.status = static_cast<int>(ImSdkMessageStatus::LocalRevoked);
    answerHistoryWith({ historyGroupText(QStringLiteral("kept"), 60), recalled });
    const auto messages = await(client->loadMessages(kHistoryGroupKey));
    // The recalled message stays in the result and comes first, as second 50 is before 60. It just
    // gets no handle.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.first().visibility, ImMessageVisibility::Recalled);

    auto &handles = TencentImChatClientTestAccess::handles(*client);
    EXPECT_TRUE(handles.get(QStringLiteral("alice"), kHistoryGroupKey, QStringLiteral("kept")).has_value());
    EXPECT_FALSE(handles.get(QStringLiteral("alice"), kHistoryGroupKey, QStringLiteral("gone")).has_value());

    await(client->logout());
    EXPECT_EQ(handles.length(), 0);
}

TEST_F(TencentImChatClientHistoryTest, RecoveryReloadsTheNewestHundredAndIgnoresAnSdkFailure)
{
    const QString sent = bobSends(QStringLiteral("hello")).msgId;
    auto &handles = TencentImChatClientTestAccess::handles(*client);
    // Removes what the client stored when Bob's message arrived, so that a handle found later can
    // only come from the recovery.
    handles.clear();

    // The await below must return without throwing although the SDK fails; the cache simply stays
    // empty. The rule covers one call, so the second recovery gets a real answer.
    localSdk->script().set(QStringLiteral("getHistoryMessageList"), { .code = 6012, .times = 1 });
    await(TencentImChatClientTestAccess::recover(*client, kHistoryBobKey, QStringLiteral("alice")));
    EXPECT_EQ(handles.length(), 0);

    await(TencentImChatClientTestAccess::recover(*client, kHistoryBobKey, QStringLiteral("alice")));
    EXPECT_EQ(sdk->historyQueries.last().count, 100);
    EXPECT_TRUE(handles.get(QStringLiteral("alice"), kHistoryBobKey, sent).has_value());

    // A recovery for an account that is no longer logged in fails the account check.
    EXPECT_EQ(
        failure(TencentImChatClientTestAccess::recover(*client, kHistoryBobKey, QStringLiteral("carol"))).message(),
        QStringLiteral("聊天账号已切换，请重试"));
}
