/*
 * Covers the message context of a group: pinning and unpinning with version checks, decoding of
 * pin states, and resolving sender ids to profiles. Most tests run the repository against a fake
 * server and read back the recorded request, while the decoding test calls fromJson directly. Pin
 * writes carry the expected version in If-Match and a caller-supplied idempotency key, and a
 * conflict reported by the server reaches the caller as an ApiException.
 */
#include "api/chat/network_group_message_context_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "models/chat/group_message_pin_state.h"
#include "models/chat/group_message_profiles_resolution.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using testsupport::FakeResponse;

const QString kPinsPath = QStringLiteral("/api/v1/chat-groups/9/message-pins");

Json pinJson(const char *id, const char *providerMessageId)
{
    return Json { { "id", id }, { "provider_message_id", providerMessageId } };
}

struct GroupMessageContextFixture : testsupport::NetworkClientFixture {
    GroupMessageContextFixture()
    {
        // The default answer is a valid, empty pin state at version 8, so pin calls can finish
        // without a route of their own.
        server.onPrefix(QStringLiteral("*"), QStringLiteral("/"),
            testsupport::always(FakeResponse::envelope(Json { { "pin_version", 8 }, { "items", Json::array() } })));
    }
    NetworkGroupMessageContextRepository repository { client() };
    const testsupport::RecordedRequest &last() const { return server.requests().last(); }

    // Ends requests while the repository member is still alive, since members are destroyed after
    // this body has run.
    ~GroupMessageContextFixture() { endRequests(); }
};

TEST(NetworkGroupMessageContextRepositoryTest, PinWritesSendTheirBodyInOrderWithVersionAndKey)
{
    GroupMessageContextFixture f;
    GroupMessagePinRequest pin;
    pin.chatGroupId = 9;
    pin.expectedPinVersion = 7;
    pin.idempotencyKey = QStringLiteral("key-1");
    pin.messageKind = QStringLiteral(" text ");
    pin.previewText = QStringLiteral(" 你好 ");
    pin.providerGroupId = QStringLiteral(" @TGS#9 ");
    pin.providerMessageId = QStringLiteral(" m1 ");
    pin.providerMessageRandom = 55;
    pin.providerMessageSequence = 12;
    pin.senderImUserId = QStringLiteral(" u1 ");
    pin.sentAt = *Instant::parseIso(QStringLiteral("2024-05-01T12:30:45+08:00"));
    const GroupMessagePinState state = testsupport::runTask(f.repository.pinMessage(pin));
    // The new version is taken from the reply. The request expected 7 and the catch-all answers 8.
    EXPECT_EQ(state.pinVersion, 8);
    EXPECT_EQ(f.last().method, QStringLiteral("POST"));
    EXPECT_EQ(f.last().path, kPinsPath);
    // The ids are trimmed, but the message kind and the preview text keep their surrounding
    // spaces. The time 12:30:45 at +08:00 goes out as 04:30:45.000Z.
    EXPECT_EQ(f.last().body,
        QByteArray(R"({"provider_group_id":"@TGS#9","provider_message_id":"m1","provider_message_sequence":12,)"
                   R"("provider_message_random":55,"sender_im_user_id":"u1","message_kind":" text ",)"
                   R"("preview_text":" 你好 ","sent_at":"2024-05-01T04:30:45.000Z"})"));
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(f.last().header("If-Match"), QByteArray("\"7\""));

    // Unset optional values leave their keys out of the body instead of sending null.
    pin.providerMessageRandom.reset();
    pin.previewText.reset();
    (void)testsupport::runTask(f.repository.pinMessage(pin));
    ASSERT_TRUE(f.last().json);
    EXPECT_FALSE(f.last().json->contains("provider_message_random"));
    EXPECT_FALSE(f.last().json->contains("preview_text"));

    (void)testsupport::runTask(f.repository.unpinMessage(9, 3, QStringLiteral("key-2"), QStringLiteral(" p/1 ")));
    EXPECT_EQ(f.last().method, QStringLiteral("DELETE"));
    // The pin id is trimmed and then escaped as one path segment. Without the escape, the slash in
    // p/1 would split it into two segments and address a different path.
    EXPECT_EQ(f.last().path, kPinsPath + QStringLiteral("/p%2F1"));
    EXPECT_EQ(f.last().header("Idempotency-Key"), QByteArray("key-2"));
    EXPECT_EQ(f.last().header("If-Match"), QByteArray("\"3\""));

    (void)testsupport::runTask(f.repository.unpinAll(9, 4, QStringLiteral("key-3")));
    EXPECT_EQ(f.last().method, QStringLiteral("DELETE"));
    // Unpinning everything uses the same path as pinning, with DELETE as the method. It differs
    // from unpinning one message just by the missing id segment.
    EXPECT_EQ(f.last().path, kPinsPath);
    EXPECT_EQ(f.last().header("If-Match"), QByteArray("\"4\""));

    (void)testsupport::runTask(f.repository.fetchPin(9));
    EXPECT_EQ(f.last().method, QStringLiteral("GET"));
    // A read changes nothing, so it carries neither a version to match nor an idempotency key.
    EXPECT_FALSE(f.last().hasHeader("If-Match"));
    EXPECT_FALSE(f.last().hasHeader("Idempotency-Key"));
}

TEST(NetworkGroupMessageContextRepositoryTest, UnpinRefusesIdsThatAreNoPinBeforeSending)
{
    GroupMessageContextFixture f;
    // These ids would change which resource the DELETE addresses. A blank one leaves no pin
    // segment, which is close to the path that unpins everything, and "." and ".." are dot
    // segments that URL normalisation resolves away; ".." would climb to the group itself. They
    // are refused before a request exists.
    for (const QString &id : { QStringLiteral("  "), QStringLiteral("."), QStringLiteral(" .. ") }) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_THROW((void)testsupport::runTask(f.repository.unpinMessage(9, 1, QStringLiteral("k"), id)),
            std::invalid_argument);
    }
    EXPECT_TRUE(f.server.requests().isEmpty());
}

TEST(NetworkGroupMessageContextRepositoryTest, StaleVersionsPassTheirStatusAndCodeThrough)
{
    GroupMessageContextFixture f;
    // The second row has a body code of 0, for which the test checks just the HTTP status and
    // leaves open what code() reports.
    const QList<QPair<int, int>> rows { { 409, 40904 }, { 412, 0 } };
    for (const auto &[status, code] : rows) {
        SCOPED_TRACE(status);
        f.server.on(QStringLiteral("DELETE"), kPinsPath,
            FakeResponse::json(status, Json { { "code", code }, { "message", "版本冲突" }, { "data", nullptr } }));
        try {
            (void)testsupport::runTask(f.repository.unpinAll(9, 1, QStringLiteral("k")));
            ADD_FAILURE() << "a stale unpin succeeded";
        } catch (const ApiException &error) {
            EXPECT_EQ(error.statusCode(), status);
            if (code != 0)
                EXPECT_EQ(error.code(), code);
        }
    }
}

TEST(NetworkGroupMessageContextRepositoryTest, PinStatesDecodeTheirItemsAndVersions)
{
    Json items = Json::array();
    for (int i = 0; i < 12; ++i)
        items.push_back(pinJson(i == 2 ? " " : std::to_string(i).c_str(), "m"));
    GroupMessagePinState state = GroupMessagePinState::fromJson(Json { { "items", items } });
    // Of twelve items, number 2 has a blank id and is dropped, and the rest is cut to ten: 0, 1, 3
    // and so on up to 10. The cut comes after the filter; the other way round, nine items ending
    // at 9 would remain.
    ASSERT_EQ(state.items.size(), 10);
    EXPECT_EQ(state.items[1].id, QStringLiteral("1"));
    EXPECT_EQ(state.items[2].id, QStringLiteral("3"));
    EXPECT_EQ(state.items.last().id, QStringLiteral("10"));

    // A single pin under "item" is kept even when its id is empty, unlike a blank id inside the
    // items list.
    state = GroupMessagePinState::fromJson(Json { { "item", pinJson("", "") } });
    EXPECT_EQ(state.items.size(), 1);

    // Numeric strings are accepted and fractions are cut off, so 7.9 gives 7. Null, other text and
    // a missing key all give 0.
    const QList<QPair<Json, qint64>> versions { { "7", 7 }, { 7.9, 7 }, { nullptr, 0 }, { "x", 0 } };
    for (const auto &[value, expected] : versions) {
        SCOPED_TRACE(value.dump());
        EXPECT_EQ(GroupMessagePinState::fromJson(Json { { "pin_version", value } }).pinVersion, expected);
    }
    EXPECT_EQ(GroupMessagePinState::fromJson(Json::object()).pinVersion, 0);

    // Fields are read as leniently as the state's version: the sequence comes from a string and
    // 3.5 is cut to 3. The time has a space in place of the T, and 12:00 at +08:00 equals 04:00 in
    // UTC. With no pinned_at in the input, pinnedAt stays unset.
    const GroupPinnedMessage pin = GroupPinnedMessage::fromJson(Json { { "id", " p1 " },
        { "provider_message_sequence", "12" }, { "provider_message_random", 3.5 }, { "sender_display_name", " 阿 " },
        { "sent_at", "2024-05-01 12:00:00+08:00" }, { "version", "4" } });
    EXPECT_EQ(pin.id, QStringLiteral("p1"));
    EXPECT_EQ(pin.providerMessageSequence, 12);
    EXPECT_EQ(pin.providerMessageRandom, 3);
    EXPECT_EQ(pin.senderDisplayName, QStringLiteral("阿"));
    EXPECT_EQ(pin.sentAt, Instant::parseIso(QStringLiteral("2024-05-01T04:00:00Z")));
    EXPECT_FALSE(pin.pinnedAt);
    EXPECT_EQ(pin.version, 4);

    // A blank search must not match a pin whose own message id is empty, although the two would be
    // equal after trimming.
    const GroupMessagePinState withEmpty(GroupMessagePinState::fromJson(Json { { "item", pinJson("p", "") } }));
    EXPECT_FALSE(withEmpty.findByProviderMessageId(QStringLiteral("  ")));
    // Two pins share the message id m1, and the lookup returns the first of them.
    const GroupMessagePinState found(GroupMessagePinState::fromJson(
        Json { { "items", Json::array({ pinJson("a", "m1"), pinJson("b", "m1") }) } }));
    ASSERT_TRUE(found.findByProviderMessageId(QStringLiteral(" m1 ")));
    EXPECT_EQ(found.findByProviderMessageId(QStringLiteral("m1"))->id, QStringLiteral("a"));
}

TEST(NetworkGroupMessageContextRepositoryTest, ResolvesEachTrimmedIdOnceAndNothingForBlanks)
{
    GroupMessageContextFixture f;
    // Nothing is left to resolve once the blanks are dropped, so the result is empty and no
    // request is made.
    const GroupMessageProfilesResolution none = testsupport::runTask(f.repository.resolveUserProfiles(
        9, { QStringLiteral(" "), QString() }, QStringLiteral("@TGS#9")));
    EXPECT_TRUE(none.profiles.isEmpty());
    EXPECT_TRUE(f.server.requests().isEmpty());

    // Four profiles come back and three are kept, because the one with a blank user id is dropped.
    // The list itself may hold the same user twice; that is settled later by profilesByImUserId.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/im/user-profiles/resolve"),
        FakeResponse::envelope(Json { { "profiles",
                                          Json::array({ Json { { "im_user_id", " u1 " }, { "role", " admin " },
                                                            { "display_name", "甲" }, { "profile_version", "3" } },
                                              Json { { "im_user_id", "u2" }, { "role", "Admin" } },
                                              Json { { "im_user_id", " " } },
                                              Json { { "im_user_id", "u1" }, { "display_name", "乙" } } }) },
            { "unresolved_im_user_ids", Json::array({ "u3" }) } }));
    const GroupMessageProfilesResolution resolution = testsupport::runTask(f.repository.resolveUserProfiles(
        9, { QStringLiteral(" u1 "), QStringLiteral("u1"), QStringLiteral("u2") }, QStringLiteral(" @TGS#9 ")));
    // The padded and the plain u1 are merged after trimming, and the order of first appearance is
    // kept. The chat group id is sent as the string "9" and not as a number.
    EXPECT_EQ(f.last().body, QByteArray(R"({"chat_group_id":"9","provider_group_id":"@TGS#9","im_user_ids":["u1","u2"]})"));
    ASSERT_EQ(resolution.profiles.size(), 3);
    // The role is trimmed but matched by exact case, so " admin " is recognised while "Admin"
    // below leaves the role unset.
    EXPECT_EQ(resolution.profiles[0].role, GroupMessageRole::admin);
    EXPECT_EQ(resolution.profiles[0].profileVersion, 3);
    EXPECT_FALSE(resolution.profiles[1].role);
    // The map is keyed by the trimmed id, and a later profile replaces an earlier one: three
    // profiles give two entries, with u1 taking its name from the second.
    const auto byId = resolution.profilesByImUserId();
    EXPECT_EQ(byId.size(), 2);
    EXPECT_EQ(byId.value(QStringLiteral("u1")).displayName, QStringLiteral("乙"));
}

} // namespace
