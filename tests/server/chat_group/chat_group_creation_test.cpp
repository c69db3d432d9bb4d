/*
 * Checks how members get into a group, by creating it and by invitation, and that the HTTP API and
 * the chat service agree about it. Creation takes two sides: the API reserves an id and hands out
 * a grant, then the owner's chat socket creates the group by presenting that grant as the group's
 * introduction. Invitations take one of three routes, namely immediate admission, a join
 * application for the managers, or an answer from the invitee. The tests act through HTTP calls
 * and then look into the chat hub for the members it really holds.
 */
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "chat/chat_test_socket.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

using servertest::Answer;
using servertest::ChatTestSocket;
using servertest::chatCodeOf;
using servertest::PlatformHarness;

namespace {

class ChatGroupCreationTest : public ::testing::Test {
protected:
    Answer call(const QByteArray &method, const QString &path, const QString &token, const Json &body = nullptr,
        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return harness.call(method, QStringLiteral("/api/v1") + path, body, token, headers);
    }
    // Sends the chat service's own create request, with the grant travelling in the introduction
    // field. The member list is fixed to the two users whom the reservation below invites, so the
    // refusals in that test differ just in sender and grant.
    Json createInChat(ChatTestSocket &socket, const std::string &groupId, const std::string &introduction)
    {
        return socket.call(QStringLiteral("createGroup"),
            Json{{"group_id", groupId}, {"group_type", "Public"}, {"group_name", "新群"}, {"introduction", introduction},
                {"member_list", Json::array({Json{{"user_id", "u10002"}}, Json{{"user_id", "u10003"}}})}});
    }
    // Gives direct access to the hub of the running platform, so a check does not rely on what the
    // HTTP API reports. The reference belongs to the harness and must not outlive it.
    ChatHub &chat() { return *harness.platform().context().chat; }

    // Has to precede xiaoyu, whose initialiser already calls it for a token.
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

// The server reserves a group, and the chat service takes that reserved id only from its owner holding the grant.
TEST_F(ChatGroupCreationTest, AReservedGroupIsCreatedInChatOnlyWithItsGrant)
{
    // The two invitees reappear as the chat ids u10002 and u10003 in the reservation's answer, and
    // later as members once the group exists.
    const Json body{{"initial_invitees", Json::array({Json{{"user_id", 10002}}, Json{{"user_id", 10003}}})}};
    const QList<QPair<QByteArray, QByteArray>> key{{"Idempotency-Key", "create-1"}};
    const Answer reserved = call("POST", QStringLiteral("/chat-groups"), xiaoyu, body, key);
    ASSERT_EQ(reserved.code(), 0) << reserved.body.constData();
    const Json data = reserved.data();
    const qint64 groupId = data["id"].get<qint64>();
    EXPECT_EQ(data["creation_status"], "client_create_authorized");
    EXPECT_EQ(data["group"]["client_creation_pending"], true);
    EXPECT_EQ(data["initial_member_im_user_ids"], Json::array({"u10002", "u10003"}));
    const std::string imGroupId = data["provider_group_id"].get<std::string>();
    EXPECT_EQ(QString::fromStdString(imGroupId), chatIds::imGroupId(groupId));
    // The same key answers the same reservation.
    EXPECT_EQ(call("POST", QStringLiteral("/chat-groups"), xiaoyu, body, key).data()["id"], groupId);
    EXPECT_EQ(call("POST", QStringLiteral("/chat-groups"), xiaoyu,
                  Json{{"initial_invitees", Json::array({Json{{"user_id", 10002}}})}})
                  .status,
        400);

    // Handing the grant out again replaces it: the first one no longer works.
    const std::string first = data["creation_grant"].get<std::string>();
    // Asks for the authorization a second time. The new grant must differ from the first, since
    // the socket calls below use the old one as the example of a grant that has been replaced.
    const Json again = call("POST", QStringLiteral("/chat-groups/%1/client-creation-authorization").arg(groupId), xiaoyu).data();
    const std::string grant = again["creation_grant"].get<std::string>();
    EXPECT_NE(grant, first);
    // User 10002 is invited to the group but does not own the reservation, so no grant is handed
    // to that account.
    EXPECT_EQ(call("POST", QStringLiteral("/chat-groups/%1/client-creation-authorization").arg(groupId),
                  harness.tokenFor(10002))
                  .status,
        403);
    // Confirming before the chat service has created the group conflicts. The same request is
    // repeated after the creation and then succeeds, so confirmation cannot stand in for the
    // creation itself.
    EXPECT_EQ(call("PUT", QStringLiteral("/chat-groups/%1/client-creation-confirmation").arg(groupId), xiaoyu,
                  Json{{"provider_group_id", imGroupId}})
                  .status,
        409);

    // Both sockets log in before creating anything, and the logins are asserted, because a failed
    // login would make the refusal codes below meaningless.
    ChatTestSocket owner(harness.origin());
    ASSERT_EQ(chatCodeOf(owner.login(harness.platform(), 10001)), 0);
    ChatTestSocket friendOfHers(harness.origin());
    ASSERT_EQ(chatCodeOf(friendOfHers.login(harness.platform(), 10002)), 0);
    // Right owner with a replaced grant, then the current grant from the wrong user: both get
    // 6017. They have to run before the successful creation, while the id is still free, and the
    // empty member list afterwards shows that neither left a half-made group behind.
    EXPECT_EQ(chatCodeOf(createInChat(owner, imGroupId, "nuvo:cg:" + first)), 6017);
    EXPECT_EQ(chatCodeOf(createInChat(friendOfHers, imGroupId, "nuvo:cg:" + grant)), 6017);
    EXPECT_TRUE(chat().groupMemberIds(QString::fromStdString(imGroupId)).isEmpty());
    ASSERT_EQ(chatCodeOf(createInChat(owner, imGroupId, "nuvo:cg:" + grant)), 0);
    // The creator is a member without being named in member_list, so two listed users make three
    // members.
    EXPECT_EQ(chat().groupMemberIds(QString::fromStdString(imGroupId)), (QList<qint64>{10001, 10002, 10003}));

    // Chat creating it completes the group; confirming afterwards changes nothing more.
    const Json detail = call("GET", QStringLiteral("/chat-groups/%1").arg(groupId), harness.tokenFor(10003)).data();
    // Read as 10003, who has sent no request so far: being on the creator's list was enough to
    // become an active member.
    EXPECT_EQ(detail["client_creation_pending"], false);
    EXPECT_EQ(detail["member_count"], 3);
    EXPECT_EQ(detail["membership"]["status"], "active");
    const Answer confirmed = call("PUT", QStringLiteral("/chat-groups/%1/client-creation-confirmation").arg(groupId),
        xiaoyu, Json{{"provider_group_id", imGroupId}});
    EXPECT_EQ(confirmed.data()["client_creation_confirmed"], true) << confirmed.body.constData();
    // With the group created there is nothing left to authorize, so the endpoint reports
    // completion and a null grant instead of issuing another.
    const Json done = call("POST", QStringLiteral("/chat-groups/%1/client-creation-authorization").arg(groupId), xiaoyu).data();
    EXPECT_EQ(done["creation_status"], "client_create_completed");
    EXPECT_EQ(done["creation_grant"], nullptr);
}

// In a group without review (301) the invitees join at once, here and in chat; an invitation of the older kind
// they did not answer yet is answered by it.
TEST_F(ChatGroupCreationTest, InvitingIntoAGroupWithoutReviewAdmitsTheInviteesAtOnce)
{
    const QString path = QStringLiteral("/chat-groups/301/invitations");
    // An outsider may not invite. This must come before the successful invitation below, which
    // makes 10005 a member.
    EXPECT_EQ(call("POST", path, harness.tokenFor(10005), Json{{"invitees", Json::array({Json{{"user_id", 10007}}})}}).status, 403);
    // User 10002 already belongs to 301, which is a conflict and not a silent success.
    EXPECT_EQ(call("POST", path, xiaoyu, Json{{"invitees", Json::array({Json{{"user_id", 10002}}})}}).status, 409);
    const Answer sent = call("POST", path, xiaoyu, Json{{"invitees", Json::array({Json{{"user_id", 10005}}})}});
    ASSERT_EQ(sent.code(), 0) << sent.body.constData();
    ASSERT_EQ(sent.data()["items"].size(), 1u);
    const Json item = sent.data()["items"][0];
    // Reading through value with a null default lets a missing field fail the comparison and print
    // the item; indexing a const object with an absent key is not allowed.
    EXPECT_EQ(item.value("membership_status", Json()), "active") << item.dump();
    EXPECT_FALSE(item.contains("application_id")) << item.dump();

    const QString invitee = harness.tokenFor(10005);
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301"), invitee).data()["membership"]["status"], "active");
    EXPECT_TRUE(chat().groupMemberIds(chatIds::imGroupId(301)).contains(10005));
    // The invitee is left with nothing to answer, while the inviter's list below shows the
    // invitation as accepted.
    EXPECT_TRUE(call("GET", QStringLiteral("/me/chat-group-invitations?direction=incoming&status=pending"), invitee)
                    .data()["items"]
                    .empty());
    const Json sentList = call("GET", QStringLiteral("/me/chat-group-invitations?direction=outgoing"), xiaoyu).data();
    ASSERT_FALSE(sentList["items"].empty());
    EXPECT_EQ(sentList["items"][0].value("status", Json()), "accepted") << sentList.dump();
    // The admission counts as the decision, so rejecting the invitation afterwards is a conflict.
    EXPECT_EQ(call("POST", QStringLiteral("/chat-group-invitations/%1/decisions").arg(item["id"].get<qint64>()), invitee,
                  Json{{"decision", "reject"}})
                  .status,
        409);
}

// In a group that reviews new members (303) an invitation is a join application from "member_invite" that its
// managers decide; the invitee has nothing to answer and the inviter nothing to withdraw.
TEST_F(ChatGroupCreationTest, InvitingIntoAReviewedGroupWaitsForItsManagers)
{
    const QString path = QStringLiteral("/chat-groups/303/invitations");
    const Json body{{"invitees", Json::array({Json{{"user_id", 10005}}})}};
    const Answer sent = call("POST", path, xiaoyu, body);
    ASSERT_EQ(sent.code(), 0) << sent.body.constData();
    const Json item = sent.data()["items"][0];
    EXPECT_EQ(item.value("membership_status", Json()), "pending") << item.dump();
    ASSERT_TRUE(item.contains("application_id")) << item.dump();
    const qint64 application = item["application_id"].get<qint64>();
    // Sent again, the same application.
    EXPECT_EQ(call("POST", path, xiaoyu, body).data()["items"][0]["application_id"], application);

    const QString invitee = harness.tokenFor(10005);
    // Compares with "not active" because the point is that the invitee has not been admitted yet,
    // whatever the exact status is called.
    EXPECT_NE(call("GET", QStringLiteral("/chat-groups/303"), invitee).data()["membership"]["status"], "active");
    EXPECT_TRUE(call("GET", QStringLiteral("/me/chat-group-invitations?direction=incoming&status=pending"), invitee)
                    .data()["items"]
                    .empty());
    const QString invitation = QString::number(item["id"].get<qint64>());
    // To the invitee this invitation does not exist as something to decide (404), whereas the
    // inviter can see it but may not withdraw it (409).
    EXPECT_EQ(call("POST", QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitation), invitee,
                  Json{{"decision", "accept"}})
                  .status,
        404);
    EXPECT_EQ(call("DELETE", QStringLiteral("/chat-group-invitations/%1").arg(invitation), xiaoyu).status, 409);

    const QString owner = harness.tokenFor(10011);
    const Json pending = call("GET", QStringLiteral("/chat-groups/303/join-applications"), owner).data();
    // Searches by id because the group may have other applications. The iterator points into
    // pending, which has to stay alive, and the assertion guards the dereferences that follow.
    const auto listed = std::find_if(pending["items"].begin(), pending["items"].end(),
        [&](const Json &entry) { return entry["id"] == application; });
    ASSERT_NE(listed, pending["items"].end()) << pending.dump();
    EXPECT_EQ(listed->value("request_source", Json()), "member_invite");
    EXPECT_EQ((*listed)["user_id"], 10005);
    const Answer approved = call("POST", QStringLiteral("/chat-groups/303/join-applications/%1/decisions").arg(application),
        owner, Json{{"decision", "approve"}});
    ASSERT_EQ(approved.code(), 0) << approved.body.constData();
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/303"), invitee).data()["membership"]["status"], "active");
    const Json sentList = call("GET", QStringLiteral("/me/chat-group-invitations?direction=outgoing"), xiaoyu).data();
    // Entries without an application_id yield null here, which never equals the number searched
    // for, so invitations of the other kinds are passed over.
    const auto decided = std::find_if(sentList["items"].begin(), sentList["items"].end(),
        [&](const Json &entry) { return entry.value("application_id", Json()) == application; });
    ASSERT_NE(decided, sentList["items"].end()) << sentList.dump();
    EXPECT_EQ(decided->value("status", Json()), "accepted");
}

// An invitation of the older kind (the sample world's, into 305) waits for its invitee: her accepting makes her a
// member here and in chat, and a decided invitation stays decided.
TEST_F(ChatGroupCreationTest, AnOlderInvitationAdmitsItsInviteeOnceAccepted)
{
    const Json incoming = call("GET", QStringLiteral("/me/chat-group-invitations?direction=incoming&status=pending"), xiaoyu).data();
    // The size is asserted because the following lines index the first entry.
    ASSERT_EQ(incoming["items"].size(), 1u) << incoming.dump();
    EXPECT_EQ(incoming["items"][0]["group_name"], "每日健身打卡");
    EXPECT_FALSE(incoming["items"][0].contains("application_id"));
    const qint64 invitation = incoming["items"][0]["id"].get<qint64>();
    // Somebody else's invitation is answered with 404, as if it were not there. The attempt comes
    // before the real acceptance, which therefore also shows that it changed nothing.
    EXPECT_EQ(call("POST", QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitation), harness.tokenFor(10002),
                  Json{{"decision", "accept"}})
                  .status,
        404);
    const Json accepted = call("POST", QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitation), xiaoyu,
        Json{{"decision", "accept"}})
                              .data();
    EXPECT_EQ(accepted["membership_status"], "active");
    EXPECT_TRUE(chat().groupMemberIds(chatIds::imGroupId(305)).contains(10001));
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/305"), xiaoyu).data()["membership"]["status"], "active");
    // A different decision after the acceptance gets 409, so the membership gained above cannot be
    // undone this way.
    EXPECT_EQ(call("POST", QStringLiteral("/chat-group-invitations/%1/decisions").arg(invitation), xiaoyu,
                  Json{{"decision", "reject"}})
                  .status,
        409);
}

} // namespace
