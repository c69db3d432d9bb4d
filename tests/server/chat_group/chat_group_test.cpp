/*
 * Runs the chat group API from end to end: listing, joining, managing, pinning, handing over,
 * dissolving and refusing bad input. A request goes through the harness to the server, and where
 * membership matters the chat service is asked as well, since both have to hold the same members.
 * Many writes carry the version the caller last saw, and the tests follow these versions step by
 * step, so the order of the calls within a test matters. Two tests also arm a fault plan, whose
 * rules are used up one at a time.
 */
#include "chat/chat_hub.h"
#include "chat/chat_ids.h"
#include "core/fault_plan.h"
#include "core/server_context.h"
#include "support/platform_harness.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class ChatGroupTest : public ::testing::Test {
protected:
    Answer call(const QByteArray &method, const QString &path, const QString &token, const Json &body = nullptr,
        const QList<QPair<QByteArray, QByteArray>> &headers = {})
    {
        return harness.call(method, QStringLiteral("/api/v1") + path, body, token, headers);
    }
    // Fetches one page and reduces it to ids in the order received; key picks another field, such
    // as user_id for member lists. The check uses EXPECT because ASSERT macros return without a
    // value and so cannot be used in a function that returns one.
    QList<qint64> ids(const QString &path, const QString &token, const char *key = "id")
    {
        const Answer answer = call("GET", path, token);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        QList<qint64> result;
        for (const Json &item : answer.data()["items"])
            result.append(item[key].get<qint64>());
        return result;
    }
    // Draws a small PNG in memory and uploads it for the given purpose. Returns the asset id, or
    // an empty string when the answer has none; the failed expectation then marks the cause.
    std::string uploadPicture(const QString &token, const QByteArray &purpose)
    {
        QImage image(32, 32, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The multipart body is put together by hand. The boundary must equal the one in the
        // content type below, an empty line ends the headers of each part, and the last boundary
        // has two more dashes. Joining QByteArray values goes by length, so zero bytes inside the
        // PNG survive.
        const QByteArray body = "--b0undary\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n" + purpose
            + "\r\n--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"group.png\"\r\n"
              "Content-Type: image/png\r\n\r\n"
            + bytes + "\r\n--b0undary--\r\n";
        const Answer stored = harness.callRaw(
            "POST", QStringLiteral("/api/v1/media/images"), body, "multipart/form-data; boundary=b0undary", token);
        EXPECT_EQ(stored.code(), 0) << stored.body.constData();
        return stored.data().value("asset_id", std::string());
    }
    // Takes the members from the chat service itself, so a test notices when a change in the API
    // did not reach it.
    QList<qint64> chatMembers(qint64 groupId) { return chat().groupMemberIds(chatIds::imGroupId(groupId)); }
    ChatHub &chat() { return *harness.platform().context().chat; }

    // Comes before xiaoyu since initialisation follows the order of declaration.
    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

// Reads the sample groups as different users. The expected lists include their order, so a change
// in the sample data or in the sorting shows up here.
TEST_F(ChatGroupTest, GroupsListAndShowTheViewersMembership)
{
    EXPECT_EQ(ids(QStringLiteral("/me/chat-groups?status=active"), xiaoyu), (QList<qint64>{303, 302, 301}));
    // The at sign and the hash are percent-encoded, as a bare hash would begin the fragment and
    // cut the id off the query.
    EXPECT_EQ(ids(QStringLiteral("/me/chat-groups?status=active&provider_group_id=%40TGS%23302"), xiaoyu), QList<qint64>{302});
    EXPECT_EQ(ids(QStringLiteral("/me/chat-groups?status=active&managed_only=true"), harness.tokenFor(10012)), QList<qint64>{303});

    const Json detail = call("GET", QStringLiteral("/chat-groups/301?provider_group_id=%40TGS%23301"), xiaoyu).data();
    EXPECT_EQ(detail["name"], "摄影交流群");
    EXPECT_EQ(detail["member_count"], 5);
    EXPECT_EQ(detail["provider_group_id"], "@TGS#301");
    EXPECT_EQ(detail["can_enter_chat"], true);
    EXPECT_EQ(detail["membership"]["status"], "active");
    EXPECT_EQ(detail["membership"]["role"], "member");
    // A plain member gets no confirmation token; the owner of a group finds one in this field and
    // needs it to dissolve the group.
    EXPECT_EQ(detail["dissolution"]["confirmation_token"], nullptr);
    // An outsider may read the details of 301 but is told that the chat is closed to her. The
    // member list is stricter, as the 403 for 304 further down shows.
    const Json outside = call("GET", QStringLiteral("/chat-groups/301"), harness.tokenFor(10005)).data();
    EXPECT_EQ(outside["membership"]["status"], "none");
    EXPECT_EQ(outside["can_enter_chat"], false);
    // The group exists, but the provider id belongs to 302. The two ids must name the same group,
    // otherwise the answer is 404.
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301?provider_group_id=%40TGS%23302"), xiaoyu).status, 404);

    EXPECT_EQ(ids(QStringLiteral("/chat-groups/301/members?status=active"), xiaoyu, "user_id"),
        (QList<qint64>{10004, 10003, 10006, 10001, 10002})); // the owner, then by handle
    EXPECT_EQ(ids(QStringLiteral("/chat-groups/303/members?role=admin"), xiaoyu, "user_id"), QList<qint64>{10012});
    EXPECT_EQ(ids(QStringLiteral("/chat-groups/301/mention-candidates?keyword=%E6%BC%AB"), xiaoyu, "user_id"),
        QList<qint64>{10003});
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/304/members"), xiaoyu).status, 403);

    // 305 has a friend of hers (10002) in it, 304 and 阿木's 300 (whose name holds markup) none.
    EXPECT_EQ(ids(QStringLiteral("/chat-groups/recommendations?limit=50"), xiaoyu), (QList<qint64>{305, 300, 304}));
    EXPECT_EQ(ids(QStringLiteral("/chat-groups/search?group_code=group_00000304"), xiaoyu), QList<qint64>{304});
    const Json receipts
        = call("GET", QStringLiteral("/chat-groups/301/send-authorization?provider_group_id=%40TGS%23301"), xiaoyu).data();
    // Compares the whole object, so an additional field would fail the test as well as a wrong
    // value.
    EXPECT_EQ(receipts, (Json{{"id", 301}, {"provider_group_id", "@TGS#301"}, {"read_receipts_enabled", true}, {"can_send", true}}));

    const Json resolved = call("POST", QStringLiteral("/im/user-profiles/resolve"), xiaoyu,
        Json{{"chat_group_id", "301"}, {"provider_group_id", "@TGS#301"}, {"im_user_ids", {"u10004", "u99999"}}})
                              .data();
    ASSERT_EQ(resolved["profiles"].size(), 1u);
    EXPECT_EQ(resolved["profiles"][0]["role"], "owner");
    // An unknown account is listed separately and does not fail the request for the account that
    // was found.
    EXPECT_EQ(resolved["unresolved_im_user_ids"], Json::array({"u99999"}));
    // User 10006 is in 301 together with the viewer, which is enough for this relationship.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/users/10006/profile"), nullptr, xiaoyu).data()["relationship"]["state"],
        "shared_group");
}

TEST_F(ChatGroupTest, JoiningLeavingAndApplicationsReachTheChatService)
{
    // An open group takes her at once; leaving takes her out of the chat group as well.
    const Answer joined = call("PUT", QStringLiteral("/chat-groups/305/membership"), xiaoyu, Json::object());
    ASSERT_EQ(joined.code(), 0) << joined.body.constData();
    EXPECT_EQ(joined.data()["membership_status"], "active");
    EXPECT_TRUE(chatMembers(305).contains(10001));
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/305"), xiaoyu).data()["can_enter_chat"], true);
    // Joining again is not an error: the answer just says that nothing changed.
    EXPECT_EQ(call("PUT", QStringLiteral("/chat-groups/305/membership"), xiaoyu, Json::object()).data()["changed"], false);
    EXPECT_EQ(call("DELETE", QStringLiteral("/chat-groups/305/membership"), xiaoyu).data()["membership_status"], "left");
    EXPECT_FALSE(chatMembers(305).contains(10001));
    // User 10004 owns 301, and an owner cannot simply leave the group.
    EXPECT_EQ(call("DELETE", QStringLiteral("/chat-groups/301/membership"), harness.tokenFor(10004)).code(), 40922);

    // A group that asks for approval keeps her waiting until its owner decides.
    const QString owner = harness.tokenFor(10007);
    const Answer applied = call("PUT", QStringLiteral("/chat-groups/304/membership"), xiaoyu,
        Json{{"application_message", "  想学画画  "}});
    ASSERT_EQ(applied.data()["membership_status"], "pending");
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/304"), xiaoyu).data()["membership"]["status"], "pending");
    // While the application is pending she must not be in the chat group, or she could read along
    // before being approved.
    EXPECT_FALSE(chatMembers(304).contains(10001));
    // Two, because the sample data already holds an application for 304 besides hers; the list
    // below has the same two.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/message-center/summary"), nullptr, owner).data()["group_notification_count"],
        2);
    const Json pending = call("GET", QStringLiteral("/chat-groups/304/join-applications?status=pending"), owner).data();
    ASSERT_EQ(pending["items"].size(), 2u);
    // Her application comes first, and the blanks around its text have been trimmed.
    EXPECT_EQ(pending["items"][0]["application_message"], "想学画画");
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/304/join-applications"), harness.tokenFor(10006)).status, 403);
    const QString decision = QStringLiteral("/chat-groups/304/join-applications/%1/decisions").arg(pending["items"][0]["id"].get<qint64>());
    // Approving has to admit her in both places, so the chat service is checked right after the
    // answer.
    ASSERT_EQ(call("POST", decision, owner, Json{{"decision", "approve"}}).data()["membership_status"], "active");
    EXPECT_TRUE(chatMembers(304).contains(10001));
    // An application can be decided once; the later rejection conflicts and does not remove her.
    EXPECT_EQ(call("POST", decision, owner, Json{{"decision", "reject"}}).code(), 40923);
}

// Follows the versions through a series of edits. The group and each of its members have versions
// of their own, and a write with an outdated one is refused, so that two managers cannot overwrite
// each other unnoticed.
TEST_F(ChatGroupTest, ManagersChangeTheGroupAndItsMembersAgainstTheVersionTheySaw)
{
    const QString owner = harness.tokenFor(10004);
    // Builds the header with the version in double quotes, the usual form of an entity tag:
    // version 1 is sent as "1", quotes included.
    const auto ifMatch = [](qint64 version) {
        return QList<QPair<QByteArray, QByteArray>>{{"If-Match", '"' + QByteArray::number(version) + '"'}};
    };
    // Leaving the version out gives 428, which differs from sending an outdated one.
    EXPECT_EQ(call("PATCH", QStringLiteral("/chat-groups/301"), owner, Json{{"name", "新名字"}}).status, 428);
    // The version is right here, so the 403 is about the role: a plain member may not rename the
    // group.
    EXPECT_EQ(call("PATCH", QStringLiteral("/chat-groups/301"), xiaoyu, Json{{"name", "新名字"}}, ifMatch(1)).status, 403);
    const Answer renamed
        = call("PATCH", QStringLiteral("/chat-groups/301"), owner, Json{{"name", " 山野摄影 "}, {"join_policy", "approval"}}, ifMatch(1));
    ASSERT_EQ(renamed.code(), 0) << renamed.body.constData();
    EXPECT_EQ(renamed.data()["name"], "山野摄影");
    EXPECT_EQ(renamed.data()["version"], 2);
    // The rename raised the version from 1 to 2, so a second edit still based on 1 is outdated.
    EXPECT_EQ(call("PATCH", QStringLiteral("/chat-groups/301"), owner, Json{{"name", "又改"}}, ifMatch(1)).code(), 40904);
    // The header is sent without quotes here, and the server accepts that form too.
    EXPECT_EQ(call("PUT", QStringLiteral("/chat-groups/301/read-receipts"), owner, Json{{"read_receipts_enabled", false}},
                  {{"If-Match", "2"}})
                  .data()["read_receipts_enabled"],
        false);

    // The owner makes her an administrator; as one she removes a plain member, never the owner.
    const Answer promoted = call("PATCH", QStringLiteral("/chat-groups/301/members/10001"), owner, Json{{"role", "admin"}}, ifMatch(1));
    // The version sent was the member's own. It is still 1, although the group itself has already
    // moved past that.
    ASSERT_EQ(promoted.code(), 0) << promoted.body.constData();
    EXPECT_EQ(promoted.data()["role"], "admin");
    EXPECT_EQ(call("DELETE", QStringLiteral("/chat-groups/301/members/10004"), xiaoyu, nullptr, ifMatch(1)).status, 403);
    // Tests the outdated version before the real removal, because afterwards there would be no
    // such member to compare it with.
    EXPECT_EQ(call("DELETE", QStringLiteral("/chat-groups/301/members/10002"), xiaoyu, nullptr, ifMatch(7)).code(), 40904);
    ASSERT_EQ(call("DELETE", QStringLiteral("/chat-groups/301/members/10002"), xiaoyu, nullptr, ifMatch(1)).code(), 0);
    // Removal has to reach the chat service too, or the removed member would keep receiving the
    // group's messages.
    EXPECT_FALSE(chatMembers(301).contains(10002));
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301"), harness.tokenFor(10002)).data()["can_enter_chat"], false);
    const Answer muted = call("PATCH", QStringLiteral("/chat-groups/301/members/10003"), xiaoyu,
        Json{{"mute_until", "2030-01-01T00:00:00Z"}}, ifMatch(1));
    ASSERT_EQ(muted.code(), 0) << muted.body.constData();
    // Compares just the year, so the test does not depend on how the server writes the rest of the
    // time.
    EXPECT_EQ(muted.data()["mute_until"].get<std::string>().substr(0, 4), "2030");

    // The viewer's own mute, pin and remark of the group.
    const QString prefs = QStringLiteral("/me/chat_groups/302/conversation_preferences");
    // Preferences that were never saved have version 0, so the first save sends 0 and gets 1.
    // Sending 0 once more is then outdated.
    EXPECT_EQ(call("GET", prefs, xiaoyu).data()["version"], 0);
    const Json saved = call("PUT", prefs, xiaoyu, Json{{"mute_notifications", true}, {"conversation_remark", " 饭搭子 "}}, ifMatch(0)).data();
    EXPECT_EQ(saved["mute_notifications"], true);
    EXPECT_EQ(saved["conversation_remark"], "饭搭子");
    EXPECT_EQ(saved["version"], 1);
    EXPECT_EQ(call("PUT", prefs, xiaoyu, Json{{"pinned", true}}, ifMatch(0)).code(), 40904);
}

// A picture is accepted when the same manager uploaded it and did so for this purpose. The two
// refused uploads each break one of these conditions.
TEST_F(ChatGroupTest, AManagerSetsTheGroupPictureFromAPictureSheUploadedForIt)
{
    const QString owner = harness.tokenFor(10004);
    const QList<QPair<QByteArray, QByteArray>> v1{{"If-Match", "1"}};
    // This one has the right purpose but was uploaded by another user; the next has the right
    // uploader but the purpose of a personal picture.
    const std::string foreign = uploadPicture(xiaoyu, "chat_group_avatar");
    const std::string personal = uploadPicture(owner, "avatar");
    EXPECT_EQ(call("PATCH", QStringLiteral("/chat-groups/301"), owner, Json{{"avatar_asset_id", foreign}}, v1).status, 400);
    EXPECT_EQ(call("PATCH", QStringLiteral("/chat-groups/301"), owner, Json{{"avatar_asset_id", personal}}, v1).status, 400);
    // Remembered after the refusals and before the accepted change, to show that the address
    // really becomes a different one.
    const std::string before = call("GET", QStringLiteral("/chat-groups/301"), owner).data()["avatar_url"];

    const Answer changed = call("PATCH", QStringLiteral("/chat-groups/301"), owner,
        Json{{"avatar_asset_id", uploadPicture(owner, "chat_group_avatar")}}, v1);
    ASSERT_EQ(changed.code(), 0) << changed.body.constData();
    // Exactly 2: the refused attempts did not raise the version, which is also why v1 was still
    // valid for this request.
    EXPECT_EQ(changed.data()["version"], 2);
    EXPECT_NE(changed.data()["avatar_url"], before);
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301"), xiaoyu).data()["avatar_url"], changed.data()["avatar_url"]);
}

// Dissolving needs both the owner's role and the token from the group's details. Each is missing
// once before the real call, since afterwards there is no live group left to refuse for.
TEST_F(ChatGroupTest, TheOwnerDissolvesTheGroupWithTheTokenOfItsLatestVersion)
{
    const QString owner = harness.tokenFor(10009);
    const Json detail = call("GET", QStringLiteral("/chat-groups/305"), owner).data();
    const std::string token = detail["dissolution"]["confirmation_token"].get<std::string>();
    ASSERT_FALSE(token.empty());
    // The token is the valid one, so the refusal shows that holding it is not enough for somebody
    // who is not the owner.
    EXPECT_EQ(call("POST", QStringLiteral("/chat_groups/305/dissolutions"), harness.tokenFor(10008),
                  Json{{"confirmation_token", token}})
                  .status,
        403);
    EXPECT_EQ(call("POST", QStringLiteral("/chat_groups/305/dissolutions"), owner, Json{{"confirmation_token", "old"}}).code(), 40904);
    ASSERT_EQ(call("POST", QStringLiteral("/chat_groups/305/dissolutions"), owner, Json{{"confirmation_token", token}}).code(), 0);
    // The owner can still read the dissolved group, while its chat members are gone, it has left
    // the lists of its former members and joining it answers 404.
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/305"), owner).data()["status"], "dissolved");
    EXPECT_TRUE(chatMembers(305).isEmpty());
    EXPECT_EQ(ids(QStringLiteral("/me/chat-groups"), harness.tokenFor(10002)), (QList<qint64>{301, 302}));
    EXPECT_EQ(call("PUT", QStringLiteral("/chat-groups/305/membership"), xiaoyu, Json::object()).status, 404);
}

// The pins of a group share one version, which goes up by one with each successful change, whether
// that adds a pin, removes one or clears them.
TEST_F(ChatGroupTest, ManagersPinUpToTenMessagesUnderOneVersion)
{
    // She administers 302 (周末约饭); 10005 is a plain member there.
    const QString path = QStringLiteral("/chat-groups/302/message-pins");
    // Derives the message id, the sequence and the preview from n, so that each pin is a different
    // message.
    const auto pinBody = [](int n) {
        return Json{{"provider_group_id", "@TGS#302"}, {"provider_message_id", "m-" + std::to_string(n)},
            {"provider_message_sequence", n}, {"sender_im_user_id", "u10002"}, {"message_kind", "text"},
            {"preview_text", "第 " + std::to_string(n) + " 条"}, {"sent_at", "2026-12-17T01:00:00Z"}};
    };
    const auto at = [](qint64 version) {
        return QList<QPair<QByteArray, QByteArray>>{{"If-Match", '"' + QByteArray::number(version) + '"'}};
    };
    const Json empty = call("GET", path, harness.tokenFor(10005)).data();
    // Before the first pin there is a version 0 to send and an empty list, not null.
    EXPECT_EQ(empty["pin_version"], 0);
    EXPECT_EQ(empty["items"], Json::array());
    // A plain member may read the pins but not add one; for 10004 even reading is refused.
    EXPECT_EQ(call("POST", path, harness.tokenFor(10005), pinBody(1), at(0)).status, 403);
    EXPECT_EQ(call("GET", path, harness.tokenFor(10004)).status, 403);

    // Pin n is sent with version n - 1 and answered with version n: the first goes from 0 to 1,
    // the tenth from 9 to 10.
    for (int n = 1; n <= 10; ++n) {
        const Answer pinned = call("POST", path, xiaoyu, pinBody(n), at(n - 1));
        ASSERT_EQ(pinned.code(), 0) << n << pinned.body.constData();
        EXPECT_EQ(pinned.data()["pin_version"], n);
    }
    // With the current version the eleventh pin runs into the limit. The next call breaks both
    // rules, being over the limit and based on version 3, and gets the version error, so the
    // version is checked first.
    EXPECT_EQ(call("POST", path, xiaoyu, pinBody(11), at(10)).code(), 40931);
    EXPECT_EQ(call("POST", path, xiaoyu, pinBody(11), at(3)).code(), 40904);
    const Json state = call("GET", path, xiaoyu).data();
    ASSERT_EQ(state["items"].size(), 10u);
    // The pin request held just the sender's chat id; the server looked up the display name.
    EXPECT_EQ(state["items"][0]["sender_display_name"], "陈一舟");
    const std::string first = state["items"][0]["id"];
    const Answer unpinned = call("DELETE", path + QStringLiteral("/") + QString::fromStdString(first), xiaoyu, nullptr, at(10));
    ASSERT_EQ(unpinned.code(), 0) << unpinned.body.constData();
    EXPECT_EQ(unpinned.data()["items"].size(), 9u);
    // Sends the current version 11, so the 404 is about the pin that is already gone and not about
    // the version.
    EXPECT_EQ(call("DELETE", path + QStringLiteral("/") + QString::fromStdString(first), xiaoyu, nullptr, at(11)).status, 404);
    const Answer cleared = call("DELETE", path, xiaoyu, nullptr, at(11));
    EXPECT_EQ(cleared.data()["items"].size(), 0u);
    // Clearing nine pins counts as one change, from 11 to 12.
    EXPECT_EQ(cleared.data()["pin_version"], 12);
}

// Roles change through management changes, which name the target's member version in the body and
// can be looked up by id afterwards. The second half joins a group by invite code.
TEST_F(ChatGroupTest, TheOwnerHandsTheGroupOverAndManagersInviteByCode)
{
    const QString owner = harness.tokenFor(10011);
    const QString changes = QStringLiteral("/chat-groups/303/management-changes");
    // User 10012 is an administrator of 303 and is still refused: naming administrators is left to
    // the owner.
    EXPECT_EQ(call("POST", changes, harness.tokenFor(10012), Json{{"target_user_id", 10001}, {"member_version", 1}, {"action", "admin"}})
                  .status,
        403);
    EXPECT_EQ(call("POST", changes, owner, Json{{"target_user_id", 10001}, {"member_version", 9}, {"action", "admin"}}).code(), 40904);
    const Answer named = call("POST", changes, owner, Json{{"target_user_id", 10001}, {"member_version", 1}, {"action", "admin"}});
    ASSERT_EQ(named.code(), 0) << named.body.constData();
    EXPECT_EQ(named.data()["status"], "completed");
    const std::string changeId = named.data()["id"];
    EXPECT_EQ(call("GET", changes + QLatin1Char('/') + QString::fromStdString(changeId), owner).data()["status"],
        "completed");
    EXPECT_EQ(call("GET", changes + QStringLiteral("/999999"), owner).status, 404);
    // Here "pending" is a fixed word in place of an id. With no change waiting it answers "idle"
    // and not 404.
    EXPECT_EQ(call("GET", changes + QStringLiteral("/pending"), owner).data()["status"], "idle");
    const Answer handed = call("POST", changes, owner, Json{{"target_user_id", 10012}, {"member_version", 1}, {"action", "transfer"}});
    ASSERT_EQ(handed.code(), 0) << handed.body.constData();
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/303"), harness.tokenFor(10012)).data()["membership"]["role"], "owner");
    // The former owner becomes a plain member, not an administrator. The new owner has left the
    // administrators, which leaves 10001, named above.
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/303"), owner).data()["membership"]["role"], "member");
    EXPECT_EQ(ids(QStringLiteral("/chat-groups/303/members?role=admin"), xiaoyu, "user_id"), QList<qint64>{10001});

    // A code from the owner of 304 admits her without the group's approval step.
    const Answer code = call("POST", QStringLiteral("/chat_groups/304/invite_codes"), harness.tokenFor(10007),
        Json{{"expires_in_seconds", 86400}, {"max_uses", 1}});
    ASSERT_EQ(code.code(), 0) << code.body.constData();
    const std::string inviteCode = code.data()["invite_code"];
    EXPECT_EQ(call("POST", QStringLiteral("/chat_groups/304/invite_codes"), xiaoyu, Json::object()).status, 403);
    // A code that was never issued is 404, unlike the used-up code at the end, which has an error
    // code of its own.
    EXPECT_EQ(call("POST", QStringLiteral("/chat_group_invite_codes/redemptions"), xiaoyu, Json{{"invite_code", "00000000"}}).status,
        404);
    const Answer redeemed
        = call("POST", QStringLiteral("/chat_group_invite_codes/redemptions"), xiaoyu, Json{{"invite_code", inviteCode}});
    ASSERT_EQ(redeemed.code(), 0) << redeemed.body.constData();
    // Active at once, whereas joining 304 without a code leaves the applicant pending.
    EXPECT_EQ(redeemed.data()["membership_status"], "active");
    EXPECT_TRUE(chatMembers(304).contains(10001));
    // The code was issued with max_uses 1 and the redemption above used it, so the next user is
    // turned away.
    EXPECT_EQ(call("POST", QStringLiteral("/chat_group_invite_codes/redemptions"), harness.tokenFor(10003), Json{{"invite_code", inviteCode}})
                  .code(),
        40932);
}

// Arms the server to delay one change and to block another, then checks that a role stays as it
// was until the change is completed.
TEST_F(ChatGroupTest, ArmedManagementChangesWaitOrNeedARetryBeforeTheyAreCarriedOut)
{
    const QString owner = harness.tokenFor(10002);
    const QString changes = QStringLiteral("/chat-groups/302/management-changes");
    FaultPlan &faults = *harness.platform().context().faults;
    // Both rules are armed for the same point and are taken in the order they were armed: the
    // first change gets the delay, the second needs attention. Swapping these lines would swap the
    // two halves of the test.
    faults.arm(QStringLiteral("chat-groups.management-change"), QStringLiteral("pending:2"));
    faults.arm(QStringLiteral("chat-groups.management-change"), QStringLiteral("needs_attention"));
    // Reads the role back from the member list, so the checks do not rely on the change's own
    // status. A user who is not listed gives an empty string, which matches no role.
    const auto role = [&](qint64 userId) {
        const Answer members = call("GET", QStringLiteral("/chat-groups/302/members?status=active"), owner);
        for (const Json &member : members.data()["items"])
            if (member["user_id"] == userId)
                return member["role"].get<std::string>();
        return std::string();
    };

    // Found pending by its answer and two reads; the third read carries it out.
    const Answer slow = call("POST", changes, owner, Json{{"target_user_id", 10003}, {"member_version", 1}, {"action", "admin"}});
    ASSERT_EQ(slow.code(), 0) << slow.body.constData();
    EXPECT_EQ(slow.data()["status"], "pending");
    const QString slowPath = changes + QLatin1Char('/') + QString::fromStdString(slow.data()["id"].get<std::string>());
    // Looking the change up through this path does not use up one of its two delayed reads: both
    // reads by id that follow still find it pending.
    EXPECT_EQ(call("GET", changes + QStringLiteral("/pending"), owner).data()["id"], slow.data()["id"]);
    EXPECT_EQ(call("GET", slowPath, owner).data()["status"], "pending");
    EXPECT_EQ(call("GET", slowPath, owner).data()["status"], "pending");
    EXPECT_EQ(role(10003), "member");
    EXPECT_EQ(call("GET", slowPath, owner).data()["status"], "completed");
    EXPECT_EQ(role(10003), "admin");

    // Needs attention until its retry; reads leave it as it is.
    const Answer stuck = call("POST", changes, owner, Json{{"target_user_id", 10005}, {"member_version", 1}, {"action", "admin"}});
    EXPECT_EQ(stuck.data()["status"], "needs_attention");
    const QString stuckPath = changes + QLatin1Char('/') + QString::fromStdString(stuck.data()["id"].get<std::string>());
    EXPECT_EQ(call("GET", stuckPath, owner).data()["status"], "needs_attention");
    EXPECT_EQ(call("GET", changes + QStringLiteral("/pending"), owner).data()["status"], "needs_attention");
    EXPECT_EQ(role(10005), "member");
    // The retry is what carries the change out; reading it, by id or as the pending one, did not
    // move it on.
    EXPECT_EQ(call("POST", stuckPath + QStringLiteral("/retry"), owner).data()["status"], "completed");
    EXPECT_EQ(role(10005), "admin");
    EXPECT_EQ(call("GET", changes + QStringLiteral("/pending"), owner).data()["status"], "idle");

    // No rule left: the next change is carried out at once.
    const Answer prompt = call("POST", changes, owner, Json{{"target_user_id", 10005}, {"member_version", 2}, {"action", "member"}});
    // The request had to name member version 2, because the promotion above raised 10005 from 1.
    EXPECT_EQ(prompt.data()["status"], "completed");
    EXPECT_EQ(role(10005), "member");
}

// Tests the plan first on its own with a file, then inside the server with a rule for one route.
TEST_F(ChatGroupTest, AFaultsFileArmsEachRuleOnceAndARouteRuleFailsOneRequest)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("faults"));
    // The plan is made before the file exists and still finds its rules later, so the file is read
    // when a rule is taken and not at construction.
    FaultPlan plan(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Covers the forms a line may have: a comment, a rule without a value, a rule with one, an
    // empty line, and a second rule for the same name.
    file.write("# a comment\nchat-groups.client-creation.refuse\nhttp:GET /api/v1/a/:id=503\n\nhttp:GET /api/v1/a/:id=409\n");
    // Closing writes out the buffered text; the plan might otherwise read an incomplete file.
    file.close();
    EXPECT_EQ(plan.take(QStringLiteral("http:GET /api/v1/a/:id")), QStringLiteral("503"));
    // The first take loads the rules and removes the file. Otherwise they would be armed again
    // with every take.
    EXPECT_FALSE(QFile::exists(path));
    // A rule without a value gives an empty string, while a missing rule gives nullopt. Callers
    // have to keep the two apart, because the empty string means that the rule was armed.
    EXPECT_EQ(plan.take(QStringLiteral("chat-groups.client-creation.refuse")), QString());
    EXPECT_EQ(plan.take(QStringLiteral("chat-groups.client-creation.refuse")), std::nullopt);
    // The second rule of this name waited its turn and brings its own value, 409 after 503; then
    // none is left.
    EXPECT_EQ(plan.take(QStringLiteral("http:GET /api/v1/a/:id")), QStringLiteral("409"));
    EXPECT_EQ(plan.take(QStringLiteral("http:GET /api/v1/a/:id")), std::nullopt);

    // The rule names the route's pattern with its placeholder, not the address of a particular
    // group, so the request for 302 below meets it.
    harness.platform().context().faults->arm(
        QStringLiteral("http:GET /api/v1/chat-groups/:chat_group_id/send-authorization"), QStringLiteral("503"));
    const QString authorization = QStringLiteral("/chat-groups/302/send-authorization?provider_group_id=%40TGS%23302");
    const Answer failed = call("GET", authorization, xiaoyu);
    EXPECT_EQ(failed.status, 503);
    EXPECT_EQ(failed.code(), 50300);
    // The rule was spent on the failed request, so the same one now succeeds.
    EXPECT_EQ(call("GET", authorization, xiaoyu).code(), 0);
}

// Sends one bad request per row and expects the right status in the server's usual answer form. A
// row should have a single thing wrong, or its status no longer shows which check refused it.
TEST_F(ChatGroupTest, MalformedRequestsAreRefusedWithTheEnvelope)
{
    // The owner of 301 sends them, so a refusal of an edit to that group is due to its content and
    // not to a missing right.
    const QString owner = harness.tokenFor(10004);
    const QList<QPair<QByteArray, QByteArray>> v1{{"If-Match", "\"1\""}};
    struct Case {
        const char *name;
        QByteArray method;
        QString path;
        Json body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int status;
    };
    const QList<Case> cases{
        {"group id text", "GET", QStringLiteral("/chat-groups/abc"), nullptr, {}, 404},
        {"unknown group", "GET", QStringLiteral("/chat-groups/999"), nullptr, {}, 404},
        {"bad role filter", "GET", QStringLiteral("/chat-groups/301/members?role=king"), nullptr, {}, 400},
        {"bad cursor", "GET", QStringLiteral("/chat-groups/301/members?cursor=%21"), nullptr, {}, 400},
        {"bad status", "GET", QStringLiteral("/me/chat-groups?status=gone"), nullptr, {}, 400},
        {"empty code", "GET", QStringLiteral("/chat-groups/search?group_code="), nullptr, {}, 400},
        {"bad if-match", "PATCH", QStringLiteral("/chat-groups/301"), Json{{"name", "x"}}, {{"If-Match", "\"v1\""}}, 400},
        {"empty name", "PATCH", QStringLiteral("/chat-groups/301"), Json{{"name", "  "}}, v1, 400},
        {"bad policy", "PATCH", QStringLiteral("/chat-groups/301"), Json{{"join_policy", "closed"}}, v1, 400},
        {"name not text", "PATCH", QStringLiteral("/chat-groups/301"), Json{{"name", Json::array()}}, v1, 400},
        {"array body", "PATCH", QStringLiteral("/chat-groups/301"), Json::array(), v1, 400},
        {"bad member role", "PATCH", QStringLiteral("/chat-groups/301/members/10001"), Json{{"role", "owner"}}, v1, 400},
        {"bad mute time", "PATCH", QStringLiteral("/chat-groups/301/members/10001"), Json{{"mute_until", "tomorrow"}}, v1, 400},
        {"nothing to change", "PATCH", QStringLiteral("/chat-groups/301/members/10001"), Json::object(), v1, 400},
        {"switch not a flag", "PUT", QStringLiteral("/chat-groups/301/discovery"), Json{{"search_by_code_enabled", "on"}}, v1, 400},
        {"bad decision", "POST", QStringLiteral("/chat-groups/304/join-applications/1/decisions"), Json{{"decision", "maybe"}}, {}, 400},
        {"no token", "POST", QStringLiteral("/chat_groups/301/dissolutions"), Json::object(), {}, 400},
        {"remark not text", "PUT", QStringLiteral("/me/chat_groups/301/conversation_preferences"),
            Json{{"conversation_remark", 5}}, {{"If-Match", "\"0\""}}, 400},
        {"ids not a list", "POST", QStringLiteral("/im/user-profiles/resolve"),
            Json{{"chat_group_id", "301"}, {"provider_group_id", "@TGS#301"}, {"im_user_ids", "u1"}}, {}, 400},
        {"pin without message", "POST", QStringLiteral("/chat-groups/301/message-pins"),
            Json{{"provider_group_id", "@TGS#301"}, {"sender_im_user_id", "u1"}, {"message_kind", "text"}}, {{"If-Match", "\"0\""}}, 400},
        {"pin bad time", "POST", QStringLiteral("/chat-groups/301/message-pins"),
            Json{{"provider_group_id", "@TGS#301"}, {"provider_message_id", "m"}, {"provider_message_sequence", 1},
                {"sender_im_user_id", "u1"}, {"message_kind", "text"}, {"sent_at", "noon"}},
            {{"If-Match", "\"0\""}}, 400},
        {"bad change", "POST", QStringLiteral("/chat-groups/301/management-changes"),
            Json{{"target_user_id", 10001}, {"member_version", 1}, {"action", "crown"}}, {}, 400},
        {"change without version", "POST", QStringLiteral("/chat-groups/301/management-changes"),
            Json{{"target_user_id", 10001}, {"action", "admin"}}, {}, 400},
        {"notice ids", "POST", QStringLiteral("/me/group-management-notices/read"), Json{{"ids", {1}}}, {}, 400},
        {"code lifetime", "POST", QStringLiteral("/chat_groups/301/invite_codes"), Json{{"expires_in_seconds", -1}}, {}, 400},
        {"no code", "POST", QStringLiteral("/chat_group_invite_codes/redemptions"), Json::object(), {}, 400},
        {"long message", "PUT", QStringLiteral("/chat-groups/304/membership"),
            Json{{"application_message", std::string(400, 'a')}}, {}, 400},
    };
    for (const Case &item : cases) {
        // Names the row in the message of a failed check; the loop goes on, so one run reports the
        // failures of several rows.
        SCOPED_TRACE(item.name);
        const Answer answer = call(item.method, item.path, owner, item.body, item.headers);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        // A refused request must also have a code other than 0 and a message as text, since
        // clients read the envelope and not just the HTTP status.
        EXPECT_NE(answer.code(), 0);
        EXPECT_TRUE(answer.envelope["message"].is_string());
    }
    // Still the first version: none of the refused edits to 301 was carried out in part.
    EXPECT_EQ(call("GET", QStringLiteral("/chat-groups/301"), owner).data()["version"], 1);
}

} // namespace
