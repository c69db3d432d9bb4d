/*
 * Exercises the codec that packs a reply, mentions and a share into one compact JSON text and
 * reads them back, and the readers for group capture notices. The two directions differ in temper:
 * encoding leaves out what is unusable and still returns the rest, while decoding gives an empty
 * result when a rule is broken. Tests build the input either through the encoder or as raw JSON,
 * which allows shapes the encoder would not write. Capture notices have a further gate, since
 * their content counts only when the sender and group match the trust data passed in.
 */
#include "models/im/im_message_metadata_codec.h"

#include "utils/json_read.h"

#include <gtest/gtest.h>

namespace {

// The time has microseconds so that a codec rounding to milliseconds or seconds would fail the
// round trip.
const Instant kSentAt = Instant::fromMicros(1'714'536'000'123'456); // 2024-05-01T04:00:00.123456Z

// The blank sender name and the padded preview are deliberate: the encoder must leave the first
// out and trim the second.
ImReplyReference usableReply()
{
    ImReplyReference reply;
    reply.providerMessageId = QStringLiteral("msg-1");
    reply.providerMessageSequence = 11;
    reply.senderImUserId = QStringLiteral("u_1");
    reply.senderName = QStringLiteral("  ");
    reply.messageKind = ImMessageKind::Image;
    reply.sentAt = kSentAt;
    reply.preview = QStringLiteral(" [图片] ");
    return reply;
}

ImMentionEntity mention(qint64 offset, qint64 userId = 7)
{
    // The length of 4 covers the @ sign as well as the name, as in @Ann. The order here is user
    // id, chat id, name, offset, length, whereas the encoded entry is offset, length, user id,
    // chat id.
    return { userId, QStringLiteral(" im_7 "), QStringLiteral("Ann"), offset, 4 };
}

// Takes raw JSON for the mentions so that malformed entries can reach the decoder.
QString metadata(const Json &mentions)
{
    return JsonRead::dumpCompact(Json { { "im_meta_version", 1 }, { "mentions", mentions } });
}

TEST(ImMessageMetadataCodecTest, NothingToCarryEncodesToNone)
{
    // Each part is unusable for a reason of its own: a reply without a message id, a mention of
    // user 0, a share of id 0. When nothing is left the result is empty, not an object holding
    // just the version.
    ImSendOptions options;
    ImReplyReference unusable = usableReply();
    unusable.providerMessageId.clear();
    options.replyTo = unusable;
    options.mentions = { mention(0, 0) }; // user id 0 is not usable
    options.share = ImContentShare { "post", "0", "https://x.example", std::nullopt };
    EXPECT_EQ(ImMessageMetadataCodec::encode(options), std::nullopt);
}

TEST(ImMessageMetadataCodecTest, EncodesReplyAndMentionsInOrder)
{
    ImSendOptions options;
    options.replyTo = usableReply();
    options.mentions = { mention(0) };
    // The text is compared exactly, so the key order counts. The blank sender name and the unset
    // random are missing from it, and a mention does not carry its display name, which the decoder
    // takes from the message text.
    EXPECT_EQ(ImMessageMetadataCodec::encode(options),
        QStringLiteral(
            R"({"im_meta_version":1,"reply_to":{"provider_message_id":"msg-1","provider_message_sequence":11,)"
            R"("sender_im_user_id":"u_1","message_kind":"image","sent_at":"2024-05-01T04:00:00.123456Z",)"
            R"("preview":"[图片]"},"mentions":[[0,4,7,"im_7"]]})"));
}

TEST(ImMessageMetadataCodecTest, KeepsOnlyThirtyMentions)
{
    ImSendOptions options;
    // The offsets go up by 5 and each mention is 4 long, so none overlap and the count is the only
    // thing in excess. The encoder cuts the list to thirty instead of giving up on it.
    for (int i = 0; i < 31; ++i)
        options.mentions.append(mention(i * 5));
    const Json decoded = JsonRead::parse(ImMessageMetadataCodec::encode(options)->toUtf8());
    EXPECT_EQ(decoded["mentions"].size(), 30u);
}

TEST(ImMessageMetadataCodecTest, OversizedMetadataDropsOnlyTheSharePreview)
{
    ImSendOptions options;
    // With 4000 letters in the reply the text stays above 4096 even without the preview, and the
    // encoder still returns it. The test parses it directly because the codec's own readers refuse
    // texts of that size.
    options.share = ImContentShare { "post", "1", "https://x.example", ImSharePreview::publicPreview("t", "s", "") };
    ImReplyReference reply = usableReply();
    reply.senderImUserId = QString(4000, QLatin1Char('u')); // keeps the text large after the preview is gone
    options.replyTo = reply;
    const Json decoded = JsonRead::parse(ImMessageMetadataCodec::encode(options)->toUtf8());
    EXPECT_FALSE(decoded["share"].contains("preview"));

    // Counted in UTF-8 bytes too: 1400 three-byte characters are 4200 bytes in fewer than 4096 units.
    reply.senderImUserId = QString(1400, QChar(0x4e2d));
    // The options hold a copy of the reply, so it has to be assigned again after each change.
    options.replyTo = reply;
    EXPECT_FALSE(JsonRead::parse(ImMessageMetadataCodec::encode(options)->toUtf8())["share"].contains("preview"));

    // A short sender brings the text under the limit, and the preview stays; this shows that the
    // size was what removed it.
    reply.senderImUserId = QStringLiteral("u");
    options.replyTo = reply;
    EXPECT_TRUE(JsonRead::parse(ImMessageMetadataCodec::encode(options)->toUtf8())["share"].contains("preview"));
}

TEST(ImMessageMetadataCodecTest, ReplyRoundTripAndPreviewRules)
{
    ImSendOptions options;
    options.replyTo = usableReply();
    const auto decoded = ImMessageMetadataCodec::decodeReply(*ImMessageMetadataCodec::encode(options));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->providerMessageId, "msg-1");
    EXPECT_EQ(decoded->providerMessageSequence, 11);
    // Fields that were not encoded come back empty, not as zero or as blank text.
    EXPECT_EQ(decoded->providerMessageRandom, std::nullopt);
    EXPECT_EQ(decoded->senderName, std::nullopt);
    EXPECT_EQ(decoded->sentAt, kSentAt);
    EXPECT_EQ(decoded->preview, "[图片]");

    // The version is written as text and the time has a space and a local offset, yet the reply
    // decodes. Only the preview differs between the calls.
    const auto withPreview = [](const Json &preview) {
        Json reply { { "provider_message_id", "m" }, { "sender_im_user_id", "u" },
            { "sent_at", "2024-05-01 12:00:00+08:00" }, { "message_kind", "Text" }, { "preview", preview } };
        return ImMessageMetadataCodec::decodeReply(
            JsonRead::dumpCompact(Json { { "im_meta_version", "1" }, { "reply_to", reply } }));
    };
    // A blank or null preview becomes a general placeholder, so the reply still has something to
    // show.
    EXPECT_EQ(withPreview("  ")->preview, "[消息]");
    EXPECT_EQ(withPreview(nullptr)->preview, "[消息]");
    EXPECT_EQ(withPreview("  ")->messageKind, ImMessageKind::Unsupported); // names match exactly
    // The 97 characters come back as 95 and an ellipsis, 96 in all.
    EXPECT_EQ(withPreview(JsonRead::toStd(QString(97, 'p')))->preview, QString(95, 'p') + QChar(0x2026));
}

TEST(ImMessageMetadataCodecTest, VersionRule)
{
    const auto share = Json { { "version", 1 }, { "type", "post" }, { "id", "9" }, { "origin", "https://x.example" } };
    // The share is valid in each row, so the outer version alone decides. The text 1 is accepted,
    // and 1.5 passes as well, while 2, other text and null are refused.
    for (const auto &[version, accepted] : std::initializer_list<std::pair<Json, bool>> {
             { 1, true }, { "1", true }, { 1.5, true }, { 2, false }, { "x", false }, { nullptr, false } }) {
        SCOPED_TRACE(version.dump());
        const QString data = JsonRead::dumpCompact(Json { { "im_meta_version", version }, { "share", share } });
        EXPECT_EQ(ImMessageMetadataCodec::decodeShare(data).has_value(), accepted);
    }
    // Text that can't be parsed gives an empty result and does not throw.
    EXPECT_FALSE(ImMessageMetadataCodec::decodeShare(QStringLiteral("not json")));
    EXPECT_FALSE(ImMessageMetadataCodec::decodeShare(QString()));
    const QString padded = JsonRead::dumpCompact(
        Json { { "im_meta_version", 1 }, { "share", share }, { "pad", std::string(4096, 'x') } });
    EXPECT_FALSE(ImMessageMetadataCodec::decodeShare(padded)); // over 4096 units: never parsed
}

TEST(ImMessageMetadataCodecTest, DecodesValidMentions)
{
    // The second mention starts at 9: four characters for @Ann, a space, three for the word
    // between and another space. Its offset is given as text and its length as 3.9, which are read
    // as 9 and 3. The names Ann and Bo are cut out of this text without the @, and the chat ids
    // are trimmed on both sides before they are compared.
    const QString text = QStringLiteral("@Ann and @Bo hi");
    const auto mentions = ImMessageMetadataCodec::decodeMentions(
        metadata(Json::array({ Json::array({ 0, 4, 7, " im_7 " }), Json::array({ "9", 3.9, 8, "im_8" }) })), text,
        { " im_7 ", "im_8", " " });
    ASSERT_EQ(mentions.size(), 2);
    EXPECT_EQ(mentions[0], (ImMentionEntity { 7, "im_7", "Ann", 0, 4 }));
    EXPECT_EQ(mentions[1], (ImMentionEntity { 8, "im_8", "Bo", 9, 3 }));
}

TEST(ImMessageMetadataCodecTest, OneBadMentionDiscardsAll)
{
    const QString text = QStringLiteral("@Ann and @Bo hi @ x");
    // This entry is valid by itself, so an empty result must come from the one placed after it.
    // The decoder drops the good mention too and does not return a partial list.
    const Json good = Json::array({ 0, 4, 7, "im_7" });
    // Offsets refer to the text above: @Bo is at 9 with length 3, and the last @ is at 16. A
    // length of 2 there covers just the @ and a space, which leaves a blank name.
    const struct {
        const char *why;
        Json entry;
    } rows[] = {
        { "no @ at offset", Json::array({ 1, 3, 8, "im_8" }) },
        { "runs past the end", Json::array({ 9, 40, 8, "im_8" }) },
        { "overlaps the previous", Json::array({ 2, 3, 8, "im_8" }) },
        { "not in the group list", Json::array({ 9, 3, 8, "im_9" }) },
        { "three items", Json::array({ 9, 3, 8 }) },
        { "user id 0", Json::array({ 9, 3, 0, "im_8" }) },
        { "length 1", Json::array({ 9, 1, 8, "im_8" }) },
        { "blank name", Json::array({ 16, 2, 8, "im_8" }) },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_TRUE(
            ImMessageMetadataCodec::decodeMentions(metadata(Json::array({ good, row.entry })), text, { "im_7", "im_8" })
                .isEmpty());
    }
    // An empty member list refuses the otherwise good entry, since a mentioned id has to be in the
    // list.
    EXPECT_TRUE(ImMessageMetadataCodec::decodeMentions(metadata(Json::array({ good })), text, {}).isEmpty());

    Json thirtyOne = Json::array();
    for (int i = 0; i < 31; ++i)
        thirtyOne.push_back(good);
    EXPECT_TRUE(ImMessageMetadataCodec::decodeMentions(metadata(thirtyOne), text, { "im_7" }).isEmpty());
}

// A notice that decodes, with padding around the user id and a direction mark after the name to
// show the cleaning. Tests change one or two keys of a fresh copy to find out which rule refuses
// it.
Json captureNotice()
{
    return Json { { "nuvo_custom_version", 2 }, { "event_type", "group.capture.notice" }, { "chat_group_id", 55 },
        { "provider_group_id", "@TGS#g" }, { "event_id", "evt_1-A" },
        { "actor", { { "user_id", " 42 " }, { "display_name", " Ann\u200f " }, { "public_user_code", "CB1" } } },
        { "capture_type", "screenshot" }, { "observed_at", "2024-05-01T04:00:00Z" },
        { "received_at", "2024-05-01T04:00:01.5+08:00" } };
}

TEST(ImMessageMetadataCodecTest, TrustedCaptureNotice)
{
    const ImCaptureNoticeTrust trust { 55, "@TGS#g", { "admin_bot" } };
    const auto decode = [&](const Json &payload, const QString &sender = QStringLiteral("admin_bot")) {
        return ImMessageMetadataCodec::decodeTrustedCaptureNotice(
            JsonRead::dumpCompact(payload), trust, "@TGS#g", sender);
    };
    EXPECT_EQ(decode(captureNotice()), (ImGroupCaptureNotice { "evt_1-A", "42", "Ann", "screenshot" }));
    EXPECT_FALSE(decode(captureNotice(), "someone"));
    // Without trust data the notice is refused, however good the payload and the sender are.
    EXPECT_FALSE(ImMessageMetadataCodec::decodeTrustedCaptureNotice(
        JsonRead::dumpCompact(captureNotice()), std::nullopt, "@TGS#g", "admin_bot"));

    const auto changed = [](const char *key, Json value) {
        Json payload = captureNotice();
        payload[key] = std::move(value);
        return payload;
    };
    Json heuristic = changed("capture_confidence", "heuristic");
    heuristic["capture_type"] = "screenshot_possible";
    EXPECT_TRUE(decode(heuristic));
    EXPECT_FALSE(decode(changed("capture_confidence", "heuristic"))); // heuristic only with screenshot_possible
    EXPECT_FALSE(decode(changed("capture_type", "screenshot_possible"))); // and that needs heuristic
    // The version has to be a number here, unlike the metadata version, which may be written as
    // text.
    EXPECT_FALSE(decode(changed("nuvo_custom_version", "2")));
    EXPECT_FALSE(decode(changed("chat_group_id", 56)));
    EXPECT_FALSE(decode(changed("provider_group_id", "@TGS#other")));
    // A null group id counts as not given and passes, while a different one is refused.
    EXPECT_TRUE(decode(changed("provider_group_id", nullptr)));
    EXPECT_FALSE(decode(changed("event_id", "evt 1")));
    EXPECT_FALSE(decode(changed("observed_at", "yesterday")));
    Json badActor = captureNotice();
    // A leading zero is not a valid user id, although the same digits without it are accepted.
    badActor["actor"]["user_id"] = "042";
    EXPECT_FALSE(decode(badActor));
    badActor = captureNotice();
    // Direction marks are removed before the check, so a name made only of them is empty and
    // refuses the notice.
    badActor["actor"]["display_name"] = "\u202e\u200e";
    EXPECT_FALSE(decode(badActor));
}

TEST(ImMessageMetadataCodecTest, CaptureNoticeEventIdAndDisplayNameLimits)
{
    const ImCaptureNoticeTrust trust { 55, "@TGS#g", { "admin_bot" } };
    const auto decode = [&](const Json &payload) {
        return ImMessageMetadataCodec::decodeTrustedCaptureNotice(
            JsonRead::dumpCompact(payload), trust, "@TGS#g", "admin_bot");
    };
    // The id may have up to 128 characters after trimming. A dot, like the inner space tested
    // earlier, makes it invalid, while letters, digits, underscore and hyphen occur in accepted
    // ids.
    const std::pair<std::string, bool> eventIds[] = {
        { std::string(128, 'a'), true }, { std::string(129, 'a'), false }, { "evt.1", false }, { "", false },
        { "  ", false }, { " evt_9 ", true },
    };
    for (const auto &[eventId, accepted] : eventIds) {
        Json payload = captureNotice();
        payload["event_id"] = eventId;
        EXPECT_EQ(decode(payload).has_value(), accepted) << eventId;
    }

    Json longName = captureNotice();
    // A long name is shortened where a long event id is refused: 100 letters become 79 and an
    // ellipsis, 80 in all.
    longName["actor"]["display_name"] = std::string(100, 'n');
    const auto notice = decode(longName);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->actorDisplayName, QString(79, u'n') + QStringLiteral("…"));
    // The public code must not be blank when it is present; a direction mark and a space do not
    // count as content.
    Json blankCode = captureNotice();
    blankCode["actor"]["public_user_code"] = "\u200e ";
    EXPECT_FALSE(decode(blankCode));
}

TEST(ImMessageMetadataCodecTest, CapturePayloadReaders)
{
    // Recognising a capture payload is looser than decoding it. A version of the wrong type is
    // enough, and so is an unknown event under group.capture, so a payload may be recognised here
    // and still fail to decode.
    EXPECT_TRUE(ImMessageMetadataCodec::isCapturePayload(R"({"nuvo_custom_version":"x"})"));
    EXPECT_TRUE(ImMessageMetadataCodec::isCapturePayload(R"({"event_type":"group.capture.anything"})"));
    EXPECT_FALSE(ImMessageMetadataCodec::isCapturePayload(R"({"nuvo_custom_version":null,"event_type":"other"})"));
    // The event type is trimmed, but the version must be the number 1; the same version as text
    // gives no event.
    EXPECT_EQ(ImMessageMetadataCodec::decodeCaptureEvent(
                  R"({"nuvo_custom_version":1,"event_type":" group.recording.started "})"),
        ImGroupCaptureEventType::RecordingStarted);
    EXPECT_EQ(
        ImMessageMetadataCodec::decodeCaptureEvent(R"({"nuvo_custom_version":"1","event_type":"group.screenshot"})"),
        std::nullopt);
}

} // namespace
