/*
 * Checks how the chat client lists, pins, removes and locally cleans conversations, and how it
 * updates the user's own profile. Ordinary traffic comes from accounts on the local service, while
 * answers that service would not give, such as looping cursors or messages without a time, are
 * planted on the recording SDK. Expected failures are unwrapped into an error whose message, code
 * or kind is compared. Planted answers stay active until replaced or reset, so the order of steps
 * within a test matters.
 */
#include "services/im/tencent_im_chat_client_fixture.h"

#include "utils/json.h"

using namespace std::chrono_literals;

namespace {

const ImConversationKey kConversationsBobKey = ImConversationKey::c2c(QStringLiteral("bob"));

// Builds the SDK's form of a one-to-one conversation. The id uses an underscore, "c2c_bob",
// whereas the client's pin map is keyed with a colon, "c2c:bob", so the tests also cover that
// translation.
ImSdkConversation pinTestConversation(const QString &peer, bool pinned)
{
    ImSdkConversation conversation;
    conversation.conversationId = QStringLiteral("c2c_") + peer;
    conversation.type = static_cast<int>(ImSdkConversationType::C2c);
    conversation.userId = peer;
    conversation.isPinned = pinned;
    return conversation;
}

// Wraps a page in a successful result (code 0). The cursor and the finished flag are set
// independently, which allows contradictory pages such as an unfinished one with a blank cursor.
ImSdkResult<ImSdkConversationPage> pinTestPage(QList<ImSdkConversation> list, const QString &next, bool finished)
{
    return { 0, {}, ImSdkConversationPage { std::move(list), next, finished } };
}

} // namespace

class TencentImChatClientConversationsTest : public TencentImChatClientFixture {
protected:
    // The base fixture must be set up first, since logging in needs the client it provides.
    void SetUp() override
    {
        TencentImChatClientFixture::SetUp();
        logIn();
    }
};

TEST_F(TencentImChatClientConversationsTest, ListsOnlyTheFirstPage)
{
    service.addAccount(QStringLiteral("carol"));
    bobSends(QStringLiteral("hi"));
    // With one conversation per page, Bob's and Carol's conversations need two pages, so a client
    // that kept paging would return two.
    service.setConversationPageSize(1);
    await(client->setConversationPinned(kConversationsBobKey, true));
    // A second conversation, from Carol.
    LocalImSdk carol(service, clock);
    // Carol uses an SDK of her own on the same service, and passes no connection listener because
    // the test does not watch her connection.
    ASSERT_TRUE(await(carol.initSdk(service.sdkAppId(), nullptr)).data);
    ASSERT_EQ(await(carol.login(QStringLiteral("carol"), service.issueUserSig(QStringLiteral("carol"), 1h))).code, 0);
    auto created = await(carol.createTextMessage(QStringLiteral("hey")));
    ImSdkSendParams params;
    params.message = created.data.message;
    // Sent to the account the client is logged in as, so that the conversation appears in its
    // list.
    params.receiver = QStringLiteral("alice");
    ASSERT_EQ(await(carol.sendMessage(params, {})).code, 0);

    const auto conversations = await(client->loadConversations());
    EXPECT_EQ(conversations.size(), 1);
    // The list starts at cursor "0".
    EXPECT_EQ(sdk->count(QStringLiteral("getConversationList:0")), 1);
}

TEST_F(TencentImChatClientConversationsTest, RemovalFailsOnTheFirstFailingPerConversationCode)
{
    // A missing per-conversation code counts as a failure and is reported as -1, in the text as
    // well as in code().
    const struct {
        const char *name;
        std::optional<int> resultCode;
        QString message;
        qint64 code;
    } cases[] = {
        { "code 1", 1, QStringLiteral("删除会话失败（错误码：1）"), 1 },
        { "missing code", std::nullopt, QStringLiteral("删除会话失败（错误码：-1）"), -1 },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        // The overall code is 0 and the first entry succeeded, so the error can come only from
        // reading on to the second entry.
        sdk->deleteConversationsAnswer = ImSdkResult<QList<ImSdkConversationOperationResult>> { 0, {},
            { { QStringLiteral("c2c_bob"), 0, {} }, { QStringLiteral("c2c_bob"), row.resultCode, {} } } };
        const auto error = failure(client->removeConversationFromList(kConversationsBobKey));
        EXPECT_EQ(error.message(), row.message);
        EXPECT_EQ(error.code(), row.code);
    }
    EXPECT_EQ(sdk->calls.last(), QStringLiteral("deleteConversationList:c2c_bob"));

    // From here the inner SDK answers deletions again, against the real state of the service.
    sdk->deleteConversationsAnswer.reset();
    bobSends(QStringLiteral("hi"));
    await(client->removeConversationFromList(kConversationsBobKey));
    EXPECT_TRUE(await(client->loadConversations()).isEmpty());
    // The service reports a conversation it does not know through the per-conversation code.
    EXPECT_EQ(failure(client->removeConversationFromList(ImConversationKey::group(QStringLiteral("@TGS#9")))).code(),
        ImSdkCode::kConversationNotFound);
    // The group key reaches the SDK with the prefix "group_" in place of "c2c_".
    EXPECT_EQ(sdk->calls.last(), QStringLiteral("deleteConversationList:group_@TGS#9"));
}

TEST_F(TencentImChatClientConversationsTest, NotificationOptionAndPinNeedATarget)
{
    // Drops whatever SetUp left in the log.
    sdk->calls.clear();
    EXPECT_EQ(failure(client->setC2cNotificationsEnabled(false, QStringLiteral("  "))).message(),
        QStringLiteral("好友消息提醒同步缺少 UserID"));
    EXPECT_EQ(failure(client->setConversationPinned(ImConversationKey::c2c(QStringLiteral(" ")), true)).message(),
        QStringLiteral("置顶聊天缺少会话目标"));
    EXPECT_TRUE(sdk->calls.isEmpty());

    // A padded user id is trimmed before it is sent; the service is asked for the setting of plain
    // "bob".
    await(client->setC2cNotificationsEnabled(false, QStringLiteral(" bob ")));
    EXPECT_EQ(service.c2cReceiveOpt(QStringLiteral("alice"), QStringLiteral("bob")), ImSdkReceiveOpt::ReceiveNoNotify);
    await(client->setC2cNotificationsEnabled(true, QStringLiteral("bob")));
    EXPECT_EQ(service.c2cReceiveOpt(QStringLiteral("alice"), QStringLiteral("bob")), ImSdkReceiveOpt::ReceiveAndNotify);
}

TEST_F(TencentImChatClientConversationsTest, PinStatesPageUntilFinishedAndRefuseBadPaging)
{
    // Bob is on both pages, pinned on the first and unpinned on the second. The expected map has
    // him unpinned: the later page wins.
    sdk->conversationPageAnswer = [](const QString &seq) -> std::optional<ImSdkResult<ImSdkConversationPage>> {
        if (seq == QStringLiteral("0"))
            return pinTestPage({ pinTestConversation(QStringLiteral("bob"), true) }, QStringLiteral(" 7 "), false);
        return pinTestPage(
            { pinTestConversation(QStringLiteral("bob"), false), pinTestConversation(QStringLiteral("carol"), true) },
            {}, true);
    };
    const auto pins = await(client->loadConversationPinStates());
    EXPECT_EQ(
        pins, (QHash<QString, bool> { { QStringLiteral("c2c:bob"), false }, { QStringLiteral("c2c:carol"), true } }));
    // The first page handed out " 7 ", so the client trims the cursor before it uses it.
    EXPECT_EQ(sdk->calls.last(), QStringLiteral("getConversationList:7"));

    const struct {
        const char *name;
        RecordingImSdk::ConversationPageAnswer answer;
        QString message;
    } cases[] = {
        { "repeated cursor",
            [](const QString &seq) {
                // The cursors run 0, 5, 0. Coming back to a value already used has to stop the
                // loop, as it would otherwise go round for ever.
                return std::optional(
                    pinTestPage({}, seq == QStringLiteral("0") ? QStringLiteral("5") : QStringLiteral("0"), false));
            },
            QStringLiteral("聊天置顶状态分页异常，请稍后重试") },
        { "empty cursor", [](const QString &) { return std::optional(pinTestPage({}, QStringLiteral(" "), false)); },
            QStringLiteral("聊天置顶状态分页异常，请稍后重试") },
        { "never finished",
            [](const QString &seq) { return std::optional(pinTestPage({}, QString::number(seq.toInt() + 1), false)); },
            QStringLiteral("聊天置顶状态超出单次同步上限，请稍后重试") },
        { "sdk failure",
            [](const QString &) {
                // The expected text shows the code 6012 and not the SDK's own description.
                return std::optional(ImSdkResult<ImSdkConversationPage> { 6012, QStringLiteral("desc"), {} });
            },
            QStringLiteral("读取聊天置顶状态失败（错误码：6012）") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        sdk->calls.clear();
        sdk->conversationPageAnswer = row.answer;
        EXPECT_EQ(failure(client->loadConversationPinStates()).message(), row.message);
    }
    // Looks at the last row only: a failing first page ends the load without a retry.
    EXPECT_EQ(sdk->calls.size(), 1);

    // A blank cursor is an error only on an unfinished page. On a finished one it is normal, and
    // an empty list is a valid result.
    sdk->conversationPageAnswer = [](const QString &) { return std::optional(pinTestPage({}, {}, true)); };
    sdk->calls.clear();
    EXPECT_TRUE(await(client->loadConversationPinStates()).isEmpty());
    EXPECT_EQ(sdk->calls.size(), 1);
}

TEST_F(TencentImChatClientConversationsTest, PinStateLimitIsAHundredPages)
{
    // Each cursor is new, so the repeat check never fires and only the page limit can end the
    // loop.
    sdk->conversationPageAnswer
        = [](const QString &seq) { return std::optional(pinTestPage({}, QString::number(seq.toInt() + 1), false)); };
    (void)failure(client->loadConversationPinStates());
    // The filter matches on part of an entry, so it picks up every cursor, from ":0" to ":99",
    // which makes 100 requests.
    EXPECT_EQ(sdk->calls.filter(QStringLiteral("getConversationList:")).size(), 100);
}

TEST_F(TencentImChatClientConversationsTest, OwnProfileFailureHasNoCodeSuffix)
{
    await(client->updateSelfProfile(QStringLiteral("https://cdn.example/a.png"), QStringLiteral("小爱")));
    EXPECT_EQ(service.usersInfo({ QStringLiteral("alice") }).value(0).nickName, QStringLiteral("小爱"));

    // The scripted failure applies to one call.
    localSdk->script().set(QStringLiteral("setSelfInfo"), { .code = 70001, .times = 1 });
    const auto error = failure(client->updateSelfProfile(QString(), QString()));
    EXPECT_EQ(error.message(), QStringLiteral("同步聊天资料失败"));
    EXPECT_EQ(error.code(), 70001);
    // The code is classed as an expired credential, yet no connection failure event follows: the
    // error goes to the caller alone.
    EXPECT_EQ(error.kind(), ImFailureKind::CredentialExpired);
    EXPECT_TRUE(eventsOf<ImConnectionFailed>().isEmpty());
}

TEST_F(TencentImChatClientConversationsTest, LocalCleanupDeletesUpToTheCutoffPageByPage)
{
    EXPECT_EQ(failure(client->cleanLocalC2cBefore(
                          ImConversationKey::group(QStringLiteral("@TGS#1")), clock.now(), std::nullopt))
                  .message(),
        QStringLiteral("仅限私聊本地清理"));

    // 27 messages at or before the cut-off, then 10 newer ones.
    for (int i = 0; i < 27; ++i) {
        // Moving the clock a full second keeps the timestamps distinct, as SDK message times are
        // in whole seconds.
        clock.advance(1s);
        bobSends(QStringLiteral("old %1").arg(i));
    }
    // Equals the time of "old 26", so the cut-off itself is included in what gets deleted.
    const Instant cutoff = clock.now();
    for (int i = 0; i < 10; ++i) {
        clock.advance(1s);
        bobSends(QStringLiteral("new %1").arg(i));
    }
    const auto result = await(client->cleanLocalC2cBefore(kConversationsBobKey, cutoff, std::nullopt));
    EXPECT_EQ(result, (ImLocalC2cCleanupResult { true, std::nullopt }));
    // The history is read from local storage, not from the service.
    EXPECT_EQ(sdk->historyQueries.last().getType, static_cast<int>(ImSdkHistoryType::LocalOlder));
    // The limit of 100 would have room for all 37 messages, so 10 shows that exactly the newer
    // ones are left.
    EXPECT_EQ(await(client->loadMessages(kConversationsBobKey, 100)).size(), 10);
}

TEST_F(TencentImChatClientConversationsTest, LocalCleanupOfMoreThanOnePageHandsBackACursor)
{
    QStringList ids;
    // One call handles a page of 100, newest first: m129 down to m30. The remaining 30, m0 to m29,
    // are left for the second call.
    for (int i = 0; i < 130; ++i) {
        clock.advance(1s);
        ids << bobSends(QStringLiteral("m%1").arg(i)).msgId;
    }
    const auto first = await(client->cleanLocalC2cBefore(kConversationsBobKey, clock.now(), std::nullopt));
    ASSERT_FALSE(first.completed);
    ASSERT_TRUE(first.nextCursor.has_value());
    const Json cursor = Json::parse(first.nextCursor->toStdString());
    // The field count and the first key are both pinned, so a change to the cursor's layout shows
    // up here.
    EXPECT_EQ(cursor.size(), 13u);
    EXPECT_EQ(cursor.begin().key(), "message_conv_type");
    // The cursor names the oldest message of the first page, index 130 - 100 = 30.
    EXPECT_EQ(QString::fromStdString(cursor.at("message_msg_id").get<std::string>()), ids.at(30));

    const auto second = await(client->cleanLocalC2cBefore(kConversationsBobKey, clock.now(), first.nextCursor));
    EXPECT_EQ(second, (ImLocalC2cCleanupResult { true, std::nullopt }));
    EXPECT_TRUE(await(client->loadMessages(kConversationsBobKey, 100)).isEmpty());

    // A cursor of another conversation is refused before anything is read.
    Json foreign = cursor;
    // Only the conversation id differs from the valid cursor.
    foreign["message_conv_id"] = "carol";
    EXPECT_EQ(
        failure(client->cleanLocalC2cBefore(kConversationsBobKey, clock.now(), QString::fromStdString(foreign.dump())))
            .message(),
        QStringLiteral("本地清理游标不属于当前会话"));
}

TEST_F(TencentImChatClientConversationsTest, LocalCleanupStopsAtAMessageWithoutTimeAndWhenThePageDoesNotMove)
{
    ImSdkMessage timeless;
    timeless.msgId = QStringLiteral("t");
    timeless.userId = QStringLiteral("bob");
    // Zero stands for a missing time. Such a message cannot be compared with the cut-off, so the
    // cleanup fails instead of guessing on which side it lies.
    timeless.timestamp = 0;
    sdk->historyAnswer = [timeless](const ImSdkHistoryQuery &) {
        return std::optional(ImSdkResult<QList<ImSdkMessage>> { 0, {}, { timeless } });
    };
    EXPECT_EQ(failure(client->cleanLocalC2cBefore(kConversationsBobKey, clock.now(), std::nullopt)).message(),
        QStringLiteral("本地消息缺少时间，保留清理待办"));

    // A full page whose last message has no id cannot move on.
    QList<ImSdkMessage> full;
    // A hundred messages fill a page, which tells the client that more may follow. The next page
    // would start after the last message, and that one has an empty id.
    for (int i = 0; i < 100; ++i) {
        ImSdkMessage message;
        message.msgId = i == 99 ? QString() : QStringLiteral("x%1").arg(i);
        message.userId = QStringLiteral("bob");
        // Milliseconds become seconds, then 100 seconds are added.
        message.timestamp = clock.now().toMillis() / 1000 + 100; // newer than the cut-off: nothing is deleted
        full << message;
    }
    sdk->historyAnswer = [full](const ImSdkHistoryQuery &) {
        return std::optional(ImSdkResult<QList<ImSdkMessage>> { 0, {}, full });
    };
    EXPECT_EQ(failure(client->cleanLocalC2cBefore(kConversationsBobKey, clock.now(), std::nullopt)).message(),
        QStringLiteral("本地清理分页未推进"));
}
