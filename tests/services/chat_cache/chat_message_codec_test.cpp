/*
 * Pins the JSON form in which a message is cached: key order, null handling, time precision, and
 * which input is refused. One richly filled message is encoded, compared as text and decoded
 * again, and a plain valid one serves as the base for single changes. Some damage fails the whole
 * message, while an unusable share only drops that part. The last test covers the separate
 * question of which messages may be stored at all.
 */
#include "services/chat_cache/chat_message_codec.h"

#include "chat_test_messages.h"
#include "utils/client_error.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

using namespace chattest;

// Fills most parts of one message, including image, voice and file together, so that a part the
// codec forgets shows up in the comparison. The peer's read flag, the file path and the sequence
// of the reply stay unset to show how absent values are written.
ImMessage fullMessage()
{
    // The time ends in 999 microseconds below the millisecond, so rounding and flooring give
    // different results.
    ImMessage m = mine("m1", Instant::fromMicros(1'714'536'000'123'999), ImConversationKey::group("g1"));
    m.kind = ImMessageKind::File;
    m.text = QStringLiteral("[文件]");
    m.senderName = QStringLiteral("我");
    m.senderAvatarUrl = QStringLiteral("https://cdn.example/a.png");
    m.image = ImImageContent { "https://cdn.example/i.png", "https://cdn.example/t.png", 640, 480 };
    m.voice = ImVoiceContent { 12, "https://cdn.example/v.m4a", "/tmp/v.m4a", 2048 };
    m.file = ImFileContent { "报告.pdf", 12345, "https://cdn.example/f.pdf", std::nullopt };
    m.sequence = 99;
    m.random = 123456789;
    ImReplyReference reply;
    reply.providerMessageId = QStringLiteral("m0");
    reply.senderImUserId = QStringLiteral("u0");
    reply.senderName = QStringLiteral("Zoe");
    reply.messageKind = ImMessageKind::Voice;
    reply.sentAt = kBase;
    reply.preview = QStringLiteral("[语音]");
    reply.providerMessageRandom = 5;
    m.replyTo = reply;
    m.share = ImContentShare { "creator", "77", "https://www.marovane.com", ImSharePreview::restrictedPlaceholder() };
    m.mentions = { ImMentionEntity { 3, "im_3", "Ann", 0, 4 } };
    m.mentionedImUserIds = { "im_3" };
    m.needsReadReceipt = true;
    return m;
}

TEST(ChatMessageCodecTest, WritesKeysInTheirOrder)
{
    const Json json = ChatMessageCodec::encode(fullMessage());
    std::vector<std::string> keys;
    for (const auto &item : json.items())
        keys.push_back(item.key());
    // The comparison includes the order: Json keeps its keys as they were inserted, and the
    // version comes first.
    EXPECT_EQ(keys,
        (std::vector<std::string> { "v", "share", "id", "kind", "conversation", "target", "sender", "text", "time",
            "mine", "name", "avatar", "seq", "random", "delivery", "read", "receipt", "visibility", "image", "voice",
            "file", "reply", "mentions", "imMentions" }));
    EXPECT_EQ(json["time"], 1'714'536'000'123); // floor of the microseconds
    EXPECT_EQ(json["read"], nullptr);
    // Absent values are written as null and their keys stay. The refusal table below shows that a
    // missing key can make a message undecodable.
    EXPECT_EQ(json["file"].dump(), R"({"name":"报告.pdf","size":12345,"url":"https://cdn.example/f.pdf","path":null})");
    EXPECT_EQ(json["reply"].dump(),
        R"({"id":"m0","sender":"u0","name":"Zoe","kind":"voice","time":1714536000000,"preview":"[语音]","seq":null,"random":5})");
    EXPECT_EQ(json["mentions"].dump(), R"([{"user":3,"im":"im_3","name":"Ann","offset":0,"length":4}])");
}

TEST(ChatMessageCodecTest, RoundTripKeepsEveryStoredField)
{
    ImMessage original = fullMessage();
    // These three values are set on the original only and left out of the expected message,
    // because the codec does not store them.
    original.captureNotice = ImGroupCaptureNotice { "e", "1", "A", "screenshot" };
    original.managementNotice = ImGroupManagementNotice { "admin", { "a", "A" }, {} };
    original.isWarningNotice = true;

    const ImMessage decoded = ChatMessageCodec::decode(ChatMessageCodec::encode(original));
    ImMessage expected = fullMessage();
    // The stored time has whole milliseconds, so the 999 microseconds are gone after a round trip.
    expected.sentAt = Instant::fromMillis(1'714'536'000'123);
    EXPECT_EQ(decoded, expected);
}

TEST(ChatMessageCodecTest, DecodingRules)
{
    const Json valid = ChatMessageCodec::encode(text("m1"));

    Json other = valid;
    // The version is checked explicitly, and a payload of another version gets its own error
    // message instead of a complaint about some field.
    other["v"] = 2;
    try {
        (void)ChatMessageCodec::decode(other);
        FAIL() << "version 2 decoded";
    } catch (const ClientError &error) {
        EXPECT_TRUE(error.domain() == ClientError::Domain::ChatCache);
        EXPECT_STREQ(error.what(), "Unsupported chat cache payload");
    }

    other = valid;
    // An unknown conversation type does not fail: it falls back to a group, and the target "peer"
    // is kept. The message kind is stricter, as "Text" in the table below shows.
    other["conversation"] = "Group-ish";
    EXPECT_EQ(ChatMessageCodec::decode(other).conversationKey, ImConversationKey::group("peer"));

    other = valid;
    // Width and height may be null and then stay unset; the url is the part an image cannot do
    // without.
    other["image"] = Json { { "url", "https://cdn.example/i.png" }, { "thumbnail", nullptr }, { "width", nullptr },
        { "height", nullptr } };
    const ImMessage withImage = ChatMessageCodec::decode(other);
    ASSERT_TRUE(withImage.image);
    EXPECT_FALSE(withImage.image->width || withImage.image->height);

    other = valid;
    // A share that does not pass its own checks is dropped, and the rest of the message still
    // decodes.
    other["share"] = Json { { "version", 1 }, { "type", "post" }, { "id", "01" }, { "origin", "https://x.example" } };
    EXPECT_FALSE(ChatMessageCodec::decode(other).share);

    // Each row spoils one key of the valid message. JSON null is itself a value under test, so
    // removal needs a different marker, the discarded type.
    const struct {
        const char *why;
        const char *key;
        Json value; // a discarded value removes the key
    } refused[] = {
        { "missing imMentions", "imMentions", Json(Json::value_t::discarded) },
        { "kind of another case", "kind", "Text" },
        { "unknown delivery", "delivery", "queued" },
        { "time as text", "time", "1714536000000" },
        { "time out of range", "time", 8'640'000'000'000'001 },
        { "mine as number", "mine", 1 },
        { "null text", "text", nullptr },
        { "mention without im", "mentions",
            Json::array({ Json { { "user", 1 }, { "name", "a" }, { "offset", 0 }, { "length", 2 } } }) },
        { "image without url", "image", Json::object() },
    };
    for (const auto &row : refused) {
        SCOPED_TRACE(row.why);
        Json broken = valid;
        if (row.value.is_discarded())
            broken.erase(row.key);
        else
            broken[row.key] = row.value;
        // Accepts any exception, since the rows fail in different ways and the table only asserts
        // that none of them yields a message.
        EXPECT_ANY_THROW((void)ChatMessageCodec::decode(broken));
    }
}

TEST(ChatMessageCodecTest, CanPersist)
{
    ImMessage failedOwn = mine("m1");
    failedOwn.deliveryState = ImMessageDeliveryState::Failed;
    ImMessage sendingOwn = mine("m1");
    sendingOwn.deliveryState = ImMessageDeliveryState::Sending;
    ImMessage failedTheirs = text("m1");
    // The state is Unknown, not Failed. For someone else's message the delivery state does not
    // matter, so it may be stored.
    failedTheirs.deliveryState = ImMessageDeliveryState::Unknown;
    ImMessage system = text("m1");
    system.kind = ImMessageKind::System;
    ImMessage noId = text("");
    ImMessage blankTarget = text("m1", kBase, ImConversationKey::c2c("  "));

    EXPECT_FALSE(ChatMessageCodec::canPersist(failedOwn));
    // Once recalled, the same failed message may be stored.
    EXPECT_TRUE(ChatMessageCodec::canPersist(failedOwn.asRecalled()));
    EXPECT_FALSE(ChatMessageCodec::canPersist(sendingOwn));
    EXPECT_TRUE(ChatMessageCodec::canPersist(failedTheirs));
    EXPECT_TRUE(ChatMessageCodec::canPersist(mine("m1")));
    // A system message, a message without an id and one whose target is only spaces are refused;
    // the last two lack what a stored row is found by.
    for (const ImMessage &m : { system, noId, blankTarget })
        EXPECT_FALSE(ChatMessageCodec::canPersist(m));
}

} // namespace
