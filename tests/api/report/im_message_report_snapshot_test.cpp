/*
 * Checks the snapshot that is made of an instant message when it is reported. The snapshot trims
 * the message's texts, names the content type and hashes the id, the type and the content joined
 * by line breaks. Its JSON leaves out keys that do not apply, and kinds that cannot be reported
 * give no snapshot at all.
 */
#include "api/report/im_message_report_snapshot.h"

#include "models/im/im_message.h"
#include "platform/crypto/crypto.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

// The six digits after the second are all different, so a time cut to milliseconds would show in
// the expected text.
const Instant kReportSentAt = Instant::fromMicros(1'714'536'000'123'456); // 2024-05-01T04:00:00.123456Z

// The spaces around the id and the sender are there to be trimmed: the tests expect "msg-1" and
// "alice". The sequence is set for every message, though only group messages carry it.
ImMessage reportedMessage(ImMessageKind kind, ImConversationKey key = ImConversationKey::c2c(QStringLiteral("peer")))
{
    ImMessage message;
    message.id = QStringLiteral(" msg-1 ");
    message.conversationKey = std::move(key);
    message.senderId = QStringLiteral(" alice ");
    message.kind = kind;
    message.sentAt = kReportSentAt;
    message.sequence = 42;
    return message;
}

QString sha(const char *text)
{
    return Crypto::sha256Hex(QByteArray(text));
}

TEST(ImMessageReportSnapshotTest, GroupTextKeepsEveryKeyInItsOrder)
{
    ImMessage message = reportedMessage(ImMessageKind::Text, ImConversationKey::group(QStringLiteral("@TGS#1")));
    message.text = QStringLiteral("  你好 \n");
    const auto snapshot = ImMessageReportSnapshot::fromMessage(message);
    ASSERT_TRUE(snapshot);
    // Compared as dumped text, so the order of the keys is part of what is checked. The hash is
    // taken from the trimmed text, not from the text as typed.
    const std::string expected = std::string(R"({"provider_message_id":"msg-1","conversation_key":"group:@TGS#1",)")
        + R"("provider_group_id":"@TGS#1","provider_message_sequence":42,"sender_im_user_id":"alice",)"
        + R"("content_type":"text","content_hash":")" + sha("msg-1\ntext\n你好").toStdString()
        + R"(","sent_at":"2024-05-01T04:00:00.123456Z","display_text":"你好"})";
    EXPECT_EQ(snapshot->toJson().dump(), expected);
}

TEST(ImMessageReportSnapshotTest, C2cMessagesCarryNoGroupKeysAndBlankTextsAreLeftOut)
{
    ImMessage message = reportedMessage(ImMessageKind::Text);
    // U+3000 is the ideographic space; it counts as blank like the ordinary ones, so nothing is
    // left to display.
    message.text = QStringLiteral(" \u3000 ");
    const Json json = ImMessageReportSnapshot::fromMessage(message)->toJson();
    EXPECT_FALSE(json.contains("provider_group_id"));
    EXPECT_FALSE(json.contains("provider_message_sequence"));
    EXPECT_FALSE(json.contains("display_text"));
    EXPECT_EQ(json.at("conversation_key"), "c2c:peer");
    // With no text the hash input still ends in the line break after the type, so its three parts
    // stay in place.
    EXPECT_EQ(json.at("content_hash"), sha("msg-1\ntext\n").toStdString());
}

TEST(ImMessageReportSnapshotTest, ImagesCarryOnlyHttpsAddressesAndHashWhatTheyCarry)
{
    struct Row {
        const char *name;
        const char *url;
        std::optional<std::string> carried;
    };
    const Row rows[] = {
        { "https", " https://cdn.example.com/a.png ", "https://cdn.example.com/a.png" },
        { "plain http", "http://cdn.example.com/a.png", std::nullopt },
        { "blank", "   ", std::nullopt },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ImMessage message = reportedMessage(ImMessageKind::Image);
        // The placeholder text must end up in neither display_text nor the hash.
        message.text = QStringLiteral("[图片]");
        message.image = ImImageContent { QString::fromUtf8(row.url), std::nullopt, std::nullopt, std::nullopt };
        const Json json = ImMessageReportSnapshot::fromMessage(message)->toJson();
        EXPECT_EQ(json.at("content_type"), "image");
        EXPECT_FALSE(json.contains("display_text"));
        // An address that is not carried counts as empty in the hash too, so plain http and blank
        // give the same hash.
        const std::string third = row.carried.value_or("");
        EXPECT_EQ(json.at("content_hash"), sha(("msg-1\nimage\n" + third).c_str()).toStdString());
        EXPECT_EQ(json.contains("image_url"), row.carried.has_value());
        if (row.carried)
            EXPECT_EQ(json.at("image_url"), *row.carried);
    }
}

TEST(ImMessageReportSnapshotTest, OnlyTextImageAndVoiceCanBeReported)
{
    const ImMessage voice = reportedMessage(ImMessageKind::Voice);
    const auto snapshot = ImMessageReportSnapshot::fromMessage(voice);
    ASSERT_TRUE(snapshot);
    // The kind is called Voice in the model but "audio" in the report, and the hash uses the
    // reported name.
    EXPECT_EQ(snapshot->contentType, "audio");
    EXPECT_EQ(snapshot->contentHash, sha("msg-1\naudio\n"));
    for (ImMessageKind kind : { ImMessageKind::File, ImMessageKind::System, ImMessageKind::Unsupported })
        EXPECT_FALSE(ImMessageReportSnapshot::fromMessage(reportedMessage(kind)));
}

} // namespace
