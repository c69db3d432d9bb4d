/*
 * Several clients share one in-process service, and these tests check what group actions by one of
 * them do to the others. A test connects its clients, creates "g1" through createGroup, then acts
 * through a client's sdk or directly on the service. Results come back two ways: awaited answers
 * carry a code and data, while notifications land in each client's recording listener.
 * Notifications travel through the event loop, so listener checks belong after the events have
 * been drained.
 */
#include "local_im_test_fixture.h"

using namespace std::chrono_literals;

namespace {

class LocalImGroupsTest : public LocalImFixture {
protected:
    // Creates the group as owner, who is not named in members and is added by the service.
    // Draining before the return means the creation notice has reached the members' listeners when
    // the caller goes on. A failed creation is only recorded with EXPECT, since ASSERT cannot be
    // used in a function that returns a value.
    QString createGroup(LocalImClient &owner, const QStringList &members, const QString &groupId = QStringLiteral("g1"))
    {
        ImSdkCreateGroupParams params;
        params.groupId = groupId;
        params.groupType = QStringLiteral("Work");
        params.groupName = QStringLiteral("周末小组");
        params.introduction = QStringLiteral("nuvo:cg:ticket");
        for (const auto &member : members)
            params.memberList.append({member, static_cast<int>(ImSdkGroupMemberRole::Member)});
        const auto created = await(owner.sdk->createGroup(params));
        EXPECT_EQ(created.code, 0);
        testsupport::drainEvents();
        return created.data;
    }
};

TEST_F(LocalImGroupsTest, CreationAndMessagesFanOutToEveryMemberWithMentions)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    auto carol = connect(QStringLiteral("carol"));
    // "bob" is listed twice on purpose: the service keeps one entry for him, so the group has
    // three members with the owner first.
    ASSERT_EQ(createGroup(*alice, {QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("bob")}), QStringLiteral("g1"));
    EXPECT_EQ(service.groupMemberIds(QStringLiteral("g1")), (QStringList{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")}));
    // Creating the group is itself a message to the members, a tips element naming the two invited
    // users. It takes seq 1 and counts as unread, which the numbers below rely on.
    ASSERT_EQ(bob->listener.received.size(), 1);
    EXPECT_EQ(bob->listener.received[0].elemType, static_cast<int>(ImSdkElemType::GroupTips));
    EXPECT_EQ(bob->listener.received[0].groupTipsElem->memberList.size(), 2);

    sendText(*alice, QStringLiteral("@BOB 看这里"), {}, QStringLiteral("g1"), {QStringLiteral("bob")});
    // Both the everyone id and bob's own id are given, so bob's entry must combine the two while
    // carol gets the plain AtAll.
    sendText(*alice, QStringLiteral("@所有人 开会"), {}, QStringLiteral("g1"), {QString::fromLatin1(kImSdkAtAllUserId), QStringLiteral("bob")});

    const auto atTypes = [](const RecordingImListener &listener) {
        QList<int> types;
        const auto conversation = listener.conversation(QStringLiteral("group_g1"));
        EXPECT_TRUE(conversation);
        // A missing conversation fails the EXPECT above and then reads as an empty list. The
        // temporary from value_or lives through the loop because the range binds straight to its
        // member.
        for (const auto &info : conversation.value_or(ImSdkConversation{}).groupAtInfoList)
            types << info.atType;
        return types;
    };
    EXPECT_EQ(atTypes(bob->listener), (QList<int>{static_cast<int>(ImSdkGroupAtType::AtMe), static_cast<int>(ImSdkGroupAtType::AtAllAndMe)}));
    EXPECT_EQ(atTypes(carol->listener), QList<int>{static_cast<int>(ImSdkGroupAtType::AtAll)});
    // Three unread: the creation tips plus the two texts. Alice, who caused all three, receives
    // none of them.
    EXPECT_EQ(bob->listener.conversation(QStringLiteral("group_g1"))->unreadCount, 3);
    EXPECT_EQ(bob->listener.conversation(QStringLiteral("group_g1"))->showName, QStringLiteral("周末小组"));
    EXPECT_EQ(carol->listener.received.size(), 3);
    EXPECT_TRUE(alice->listener.received.isEmpty());

    ASSERT_EQ(await(bob->sdk->cleanConversationUnreadMessageCount(QStringLiteral("group_g1"))).code, 0);
    EXPECT_EQ(await(bob->sdk->getTotalUnreadMessageCount()).data, 0);

    ImSdkHistoryQuery bySeq;
    bySeq.groupId = QStringLiteral("g1");
    bySeq.count = 2;
    // Seq 1 is the tips message and seq 3 the second text. The answer comes newest first, whatever
    // the order of the request.
    bySeq.messageSeqList = {1, 3};
    const auto picked = await(carol->sdk->getHistoryMessageList(bySeq)).data;
    ASSERT_EQ(picked.size(), 2);
    EXPECT_EQ(picked[0].seq, 3);
    EXPECT_EQ(picked[1].seq, 1);
}

TEST_F(LocalImGroupsTest, ReadReceiptsAndReadMemberPages)
{
    // With one member per page, the two unread members below need two pages.
    service.setReadMemberPageSize(1);
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    auto carol = connect(QStringLiteral("carol"));
    auto dave = connect(QStringLiteral("dave"));
    createGroup(*alice, {QStringLiteral("bob"), QStringLiteral("carol"), QStringLiteral("dave")});
    // The trailing true asks for read receipts; the plain message leaves it out, and a receipt for
    // that one is refused.
    const auto message = sendText(*alice, QStringLiteral("收到请回复"), {}, QStringLiteral("g1"), {}, true);
    const auto plain = sendText(*alice, QStringLiteral("随便说说"), {}, QStringLiteral("g1"));
    EXPECT_TRUE(bob->listener.received.last().needReadReceipt == false);

    ASSERT_EQ(await(bob->sdk->sendMessageReadReceipts({message.msgId})).code, 0);
    testsupport::drainEvents();
    ASSERT_EQ(alice->listener.groupReceipts.size(), 1);
    // The sender is not counted: of four members, bob has read and carol and dave have not, giving
    // 1 and 2.
    EXPECT_EQ(alice->listener.groupReceipts[0].readCount, 1);
    EXPECT_EQ(alice->listener.groupReceipts[0].unreadCount, 2);
    EXPECT_EQ(await(bob->sdk->sendMessageReadReceipts({plain.msgId})).code, ImSdkCode::kNoReadReceipt);
    const auto receipts = await(alice->sdk->getMessageReadReceipts({message.msgId})).data;
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts[0].groupId, QStringLiteral("g1"));

    const auto read = await(alice->sdk->getGroupMessageReadMemberList(message.msgId, ImSdkReadMemberFilter::Read, 0)).data;
    ASSERT_EQ(read.members.size(), 1);
    EXPECT_EQ(read.members[0].userId, QStringLiteral("bob"));
    EXPECT_TRUE(read.isFinished);
    const auto unread1 = await(alice->sdk->getGroupMessageReadMemberList(message.msgId, ImSdkReadMemberFilter::Unread, 0)).data;
    EXPECT_EQ(unread1.members.value(0).userId, QStringLiteral("carol"));
    EXPECT_FALSE(unread1.isFinished);
    // The cursor to pass into the next call. Page one holds carol and hands back 1, page two holds
    // dave and is finished.
    EXPECT_EQ(unread1.nextSeq, 1);
    const auto unread2 = await(alice->sdk->getGroupMessageReadMemberList(message.msgId, ImSdkReadMemberFilter::Unread, unread1.nextSeq)).data;
    EXPECT_EQ(unread2.members.value(0).userId, QStringLiteral("dave"));
    EXPECT_TRUE(unread2.isFinished);
    // Only the sender may list the readers. Bob is a member and has the message, yet is told it
    // was not found.
    EXPECT_EQ(await(bob->sdk->getGroupMessageReadMemberList(message.msgId, ImSdkReadMemberFilter::Read, 0)).code,
        ImSdkCode::kMessageNotFound);
}

TEST_F(LocalImGroupsTest, RefusedCreationsAndSendsAndGroupRecall)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    auto eve = connect(QStringLiteral("eve"));
    createGroup(*alice, {QStringLiteral("bob")});

    ImSdkCreateGroupParams again;
    again.groupId = QStringLiteral("g1");
    again.groupType = QStringLiteral("Work");
    again.groupName = QStringLiteral("x");
    // The member list is still empty here, so the taken id is the one reason for refusal. The next
    // attempt uses a free id and fails because "ghost" has no account.
    EXPECT_EQ(await(alice->sdk->createGroup(again)).code, ImSdkCode::kGroupIdInUse);
    again.groupId = QStringLiteral("g2");
    again.memberList = {{QStringLiteral("ghost"), 1}};
    EXPECT_EQ(await(alice->sdk->createGroup(again)).code, ImSdkCode::kInvalidParameters);

    // Making a message needs no membership; the check comes when it is sent. Reading the history
    // is refused with the same code.
    const auto text = await(eve->sdk->createTextMessage(QStringLiteral("插一句"))).data.message;
    ImSdkSendParams params;
    params.message = text;
    params.groupId = QStringLiteral("g1");
    EXPECT_EQ(await(eve->sdk->sendMessage(params, {})).code, ImSdkCode::kNotGroupMember);
    ImSdkHistoryQuery history;
    history.groupId = QStringLiteral("g1");
    EXPECT_EQ(await(eve->sdk->getHistoryMessageList(history)).code, ImSdkCode::kNotGroupMember);

    const auto late = sendText(*alice, QStringLiteral("晚了"), {}, QStringLiteral("g1"));
    // Just past two minutes, and a group message answers with its own time limit code rather than
    // the one for direct messages.
    clock.setNow(clock.now() + 121s);
    EXPECT_EQ(await(alice->sdk->revokeMessage(late)).code, ImSdkCode::kRecallTimeLimitGroup);
}

TEST_F(LocalImGroupsTest, PlatformGroupChangesReachTheMembers)
{
    auto alice = connect(QStringLiteral("alice"));
    auto bob = connect(QStringLiteral("bob"));
    auto carol = connect(QStringLiteral("carol"));
    createGroup(*alice, {QStringLiteral("bob"), QStringLiteral("carol")});

    // These steps depend on their order. Carol must own the group before alice's attempt to
    // dismiss it can fail, and bob must quit before the dismissal so that he is not told of it.
    EXPECT_TRUE(service.setGroupAdministrator(QStringLiteral("g1"), QStringLiteral("alice"), QStringLiteral("bob"), true));
    EXPECT_TRUE(service.transferGroupOwner(QStringLiteral("g1"), QStringLiteral("alice"), QStringLiteral("carol")));
    EXPECT_TRUE(service.quitGroup(QStringLiteral("g1"), QStringLiteral("bob")));
    EXPECT_FALSE(service.dismissGroup(QStringLiteral("g1"), QStringLiteral("alice")));
    EXPECT_TRUE(service.dismissGroup(QStringLiteral("g1"), QStringLiteral("carol")));
    testsupport::drainEvents();

    const auto groupEvents = [](const RecordingImListener &listener) {
        QStringList out;
        // Keeps the events that mention this group and drops the others, such as those from
        // connecting.
        for (const auto &event : listener.events)
            if (event.contains(QLatin1String(":g1")))
                out << event;
        return out;
    };
    EXPECT_EQ(groupEvents(bob->listener), (QStringList{QStringLiteral("admin:g1:bob"), QStringLiteral("infoChanged:g1:5:carol"),
                                              QStringLiteral("quit:g1")}));
    // Alice stays to the end, so she sees bob leave where bob sees his own quit. The single
    // dismissal names carol, which shows that the refused attempt sent nothing.
    EXPECT_EQ(groupEvents(alice->listener), (QStringList{QStringLiteral("admin:g1:bob"), QStringLiteral("infoChanged:g1:5:carol"),
                                                QStringLiteral("memberLeave:g1:bob"), QStringLiteral("dismissed:g1:carol")}));
    EXPECT_TRUE(service.groupMemberIds(QStringLiteral("g1")).isEmpty());
}

} // namespace
