/*
 * Decodes one recorded socket answer and checks nearly every field of the messages in it. The text
 * goes through RemoteImCodec::decode() to a frame, whose answer data goes on to
 * RemoteImCodec::messages(); the result is then compared row by row with a table in the same
 * order. Fields that are the same for all rows are written into the loop, and only the differing
 * ones are in the table. Absent values matter as much as present ones: an optional that was not
 * sent has to stay empty and not become 0 or false.
 */
#include "platform/im/remote_im_codec.h"

#include "platform/im/im_sdk_message.h"
#include "support/fixture_file.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The chat service's whole answer to a history read of the group "摄影交流群" by u10001, as the local platform sent
// it over the socket (fixtures/group_history_answer.json): newest first, six texts and one picture.
TEST(RemoteImCodecTest, TheLocalPlatformsRecordedGroupHistoryAnswerDecodesWhole)
{
    // The fixture is named relative to this source file, which is why __FILE__ is passed along.
    const QByteArray text = testsupport::fixtureFile(__FILE__, QStringLiteral("fixtures/group_history_answer.json"));
    // Stops here when the fixture could not be read, so that a lost file is not mistaken for a
    // decoding error further down.
    ASSERT_FALSE(text.isEmpty());
    const RemoteImFrame frame = RemoteImCodec::decode(QString::fromUtf8(text));
    ASSERT_EQ(frame.kind, RemoteImFrame::Kind::Answer);
    EXPECT_EQ(frame.seq, 2);
    EXPECT_EQ(frame.op, QStringLiteral("getHistoryMessageList"));
    EXPECT_EQ(frame.answer.code, 0);
    EXPECT_EQ(frame.answer.desc, QString());

    const QList<ImSdkMessage> messages = RemoteImCodec::messages(frame.answer.data);
    struct Expected {
        const char *msgId;
        // Just the number of the user; the loop builds the other forms from it. 10003 becomes the
        // id "u10003", the picture name "avatar-10003.png" and the tiny id 144115000000010003.
        qint64 sender;
        const char *nickName;
        qint64 time;
        qint64 seq;
        qint64 random;
        const char *text; // empty for the picture
    };
    // The rows run from newest to oldest, so seq falls from 7 to 1. The parts of a msgId agree
    // with its row: in the first one 1797481319 is the time and 15c17f92 is the random number
    // 365002642 in hexadecimal.
    const std::vector<Expected> expected = {
        { "144115000000010003-1797481319-15c17f92", 10003, "漫漫", 1797481319, 7, 365002642,
            "周末有人一起去植物园扫街吗？" },
        { "144115000000010002-1797466019-34f50b11", 10002, "陈一舟", 1797466019, 6, 888474385,
            "学到了，下次我也早起试试。" },
        { "144115000000010004-1797396719-063cddcf", 10004, "山野阿青", 1797396719, 5, 104652239,
            "早上六点左右，太阳刚出来的时候光线最柔和。" },
        { "144115000000010001-1797396419-0cfc0ea9", 10001, "林小雨", 1797396419, 4, 217845417,
            "阿青老师这张太好看了！请问是几点拍的？" },
        { "144115000000010004-1797395819-103254a3", 10004, "山野阿青", 1797395819, 3, 271733923, "" },
        { "144115000000010006-1797395219-1d8f4ac5", 10006, "旅行者苏苏", 1797395219, 2, 495930053,
            "上周去了四姑娘山，雾气特别美，回头整理一下发出来。" },
        { "144115000000010004-1797394019-3f6e9092", 10004, "山野阿青", 1797394019, 1, 1064210578,
            "大家好，这周的主题是“山间晨雾”，欢迎投稿！" },
    };
    // Has to be an ASSERT: the loop uses the index of a message for the table too, and a longer
    // answer would read past its end.
    ASSERT_EQ(messages.size(), qsizetype(expected.size()));
    for (qsizetype i = 0; i < messages.size(); ++i) {
        const ImSdkMessage &message = messages[i];
        const Expected &e = expected[size_t(i)];
        // Adds the message id to any failure inside the loop, as the same checks run for seven
        // messages.
        SCOPED_TRACE(e.msgId);
        EXPECT_EQ(message.msgId, QLatin1String(e.msgId));
        EXPECT_EQ(message.localMsgId, QString());
        EXPECT_EQ(message.timestamp, e.time);
        EXPECT_EQ(message.clientTime, e.time);
        EXPECT_EQ(message.sender, QStringLiteral("u%1").arg(e.sender));
        EXPECT_EQ(message.nickName, QString::fromUtf8(e.nickName));
        EXPECT_EQ(message.nameCard, QString());
        EXPECT_EQ(message.faceUrl, QStringLiteral("http://127.0.0.1:47391/media/sample/avatar-%1.png").arg(e.sender));
        EXPECT_TRUE(message.isGroup());
        EXPECT_EQ(message.groupId, QStringLiteral("@TGS#301"));
        EXPECT_EQ(message.userId, QString());
        // The LL suffix keeps the sum in 64 bits; the base alone is far beyond what 32 bits hold.
        EXPECT_EQ(message.senderTinyId, 144115000000000000LL + e.sender);
        EXPECT_EQ(message.receiverTinyId, std::nullopt);
        EXPECT_EQ(message.status, 2);
        EXPECT_EQ(message.platform, std::nullopt);
        EXPECT_EQ(message.cloudCustomData, QString());
        // The history was read by u10001, so only the fourth row, sent by 10001, counts as the
        // reader's own.
        EXPECT_EQ(message.isSelf, e.sender == 10001);
        EXPECT_EQ(message.isPeerRead, std::nullopt);
        EXPECT_FALSE(message.needReadReceipt);
        EXPECT_TRUE(message.groupAtUserList.isEmpty());
        EXPECT_EQ(message.seq, e.seq);
        EXPECT_EQ(message.random, e.random);
        EXPECT_EQ(message.riskTypeIdentified, std::nullopt);
        EXPECT_FALSE(message.customElem || message.soundElem || message.fileElem || message.groupTipsElem
            || message.groupReportElem);
        // Tests the first character, not the pointer: the picture row holds an empty string, never
        // null. Text rows finish in this branch and skip the picture checks below.
        if (*e.text) {
            EXPECT_EQ(message.elemType, 1);
            ASSERT_TRUE(message.textElem);
            EXPECT_EQ(message.textElem->text, QString::fromUtf8(e.text));
            EXPECT_FALSE(message.imageElem);
            continue;
        }
        EXPECT_EQ(message.elemType, 3);
        EXPECT_FALSE(message.textElem);
        ASSERT_TRUE(message.imageElem);
        EXPECT_EQ(message.imageElem->path, QString());
        // The original, the large and the thumbnail, all of one picture; the large one without a size.
        ASSERT_EQ(message.imageElem->imageList.size(), 3);
        // The index doubles as the expected type, so this also checks that the variants come in
        // the order 0, 1, 2.
        for (int type = 0; type < 3; ++type) {
            const ImSdkImage &image = message.imageElem->imageList[type];
            SCOPED_TRACE(type);
            EXPECT_EQ(image.type, type);
            EXPECT_EQ(image.uuid, QStringLiteral("chat-301-morning"));
            EXPECT_EQ(image.url, QStringLiteral("http://127.0.0.1:47391/media/sample/chat-301-morning.png"));
            EXPECT_EQ(image.width, 960);
            EXPECT_EQ(image.height, 640);
            // Type 1 came without a byte size and must decode to an empty optional; types 0 and 2
            // carry 26175. Both branches need the optional type for the conditional to compile.
            EXPECT_EQ(image.size, type == 1 ? std::nullopt : std::optional<qint64>(26175));
        }
    }
}

} // namespace
