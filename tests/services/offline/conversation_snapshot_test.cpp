/*
 * Checks the codec that turns a list of conversations into a JSON array and back. The first test
 * pins the exact text for one full and one sparse conversation, then decodes it and compares. The
 * other two mark where decoding is tolerant and where it is strict: a badly typed date or flag
 * falls back to unset or false, while a bad identity, title, unread count or avatar makes the
 * whole array fail with JsonFormatError.
 */
#include "services/offline/conversation_snapshot.h"

#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

Json entry(const char *text)
{
    return Json::parse(text);
}

TEST(ConversationSnapshotTest, EncodesEveryFieldInOrderAndDecodesItBack)
{
    ImConversation group;
    group.key = ImConversationKey::group(QStringLiteral("@TGS#1"));
    group.title = QStringLiteral("周末徒步");
    group.unreadCount = 3;
    group.avatarUrl = QStringLiteral("https://img.example.test/g.png");
    group.lastMessageText = QStringLiteral("明早八点");
    // The value is microseconds since the Unix epoch: 1,704,067,200 seconds is
    // 2024-01-01T00:00:00Z and the remaining 123456 is the fraction. The next instant has whole
    // milliseconds, so its text ends in .123Z, not .123000Z.
    group.updatedAt = Instant::fromMicros(1'704'067'200'123'456);
    group.lastMessageAt = Instant::fromMicros(1'704'067'200'123'000);
    group.isPinned = true;
    group.hasUnreadMention = true;
    ImConversation peer;
    peer.key = ImConversationKey::c2c(QStringLiteral("u_42"));
    peer.title = QStringLiteral("u_42");

    const Json snapshot = encodeConversationSnapshot({ group, peer });
    EXPECT_EQ(snapshot.dump(),
        R"([{"kind":"group","id":"@TGS#1","title":"周末徒步","avatar":"https://img.example.test/g.png",)"
        R"("last":"明早八点","unread":3,"updated":"2024-01-01T00:00:00.123456Z",)"
        R"("message_at":"2024-01-01T00:00:00.123Z","sort_at":null,"pinned":true,"mention":true},)"
        R"({"kind":"c2c","id":"u_42","title":"u_42","avatar":null,"last":null,"unread":0,)"
        R"("updated":null,"message_at":null,"sort_at":null,"pinned":false,"mention":false}])");
    // Equality also proves that JSON null comes back as an unset optional, since the peer
    // conversation sets only its key and title.
    EXPECT_EQ(decodeConversationSnapshot(snapshot), QList<ImConversation>({ group, peer }));
}

TEST(ConversationSnapshotTest, ReadsOptionalFieldsLeniently)
{
    // Each optional field here has the wrong type or is absent: the number 17 is no date, the
    // number 1 and the string "true" are not booleans, and avatar is left out.
    const QList<ImConversation> decoded = decodeConversationSnapshot(Json::array({ entry(
        R"({"kind":"c2c","id":"p","title":"","unread":0,"updated":"not a date","sort_at":17,"pinned":1,"mention":"true"})") }));
    ASSERT_EQ(decoded.size(), 1);
    EXPECT_FALSE(decoded[0].updatedAt);
    EXPECT_FALSE(decoded[0].sortAt);
    EXPECT_FALSE(decoded[0].avatarUrl);
    EXPECT_FALSE(decoded[0].isPinned) << "only the JSON value true pins";
    EXPECT_FALSE(decoded[0].hasUnreadMention);
}

TEST(ConversationSnapshotTest, OneMalformedEntryFailsTheWholeSnapshot)
{
    // The valid entry goes first in each array, so a decoder that returned what it had read before
    // the bad entry would be caught.
    const Json good = entry(R"({"kind":"c2c","id":"p","title":"t","unread":1})");
    const struct {
        const char *name;
        Json bad;
        const char *message; // empty: any format error
    } rows[] = {
        { "kind neither c2c nor group", entry(R"({"kind":"room","id":"p","title":"t","unread":1})"),
            "conversation identity" },
        { "kind of another case", entry(R"({"kind":"C2C","id":"p","title":"t","unread":1})"), "conversation identity" },
        { "empty id", entry(R"({"kind":"group","id":"","title":"t","unread":1})"), "conversation identity" },
        { "id not text", entry(R"({"kind":"group","id":7,"title":"t","unread":1})"), "" },
        { "title missing", entry(R"({"kind":"group","id":"g","unread":1})"), "" },
        { "unread not an integer", entry(R"({"kind":"group","id":"g","title":"t","unread":1.5})"), "" },
        { "avatar not text", entry(R"({"kind":"group","id":"g","title":"t","unread":1,"avatar":3})"), "" },
        { "entry not an object", Json::array(), "" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            (void)decodeConversationSnapshot(Json::array({ good, row.bad }));
            ADD_FAILURE() << "decoded";
        } catch (const JsonFormatError &error) {
            if (*row.message) {
                EXPECT_STREQ(error.what(), row.message);
            }
        }
    }
    // The top level must be an array: an object is refused even when empty, while an empty array
    // is a valid snapshot of no conversations.
    EXPECT_THROW((void)decodeConversationSnapshot(Json::object()), JsonFormatError);
    EXPECT_TRUE(decodeConversationSnapshot(Json::array()).isEmpty());
}

} // namespace
