/*
 * Pins the JSON text that a desktop notification payload is written to and read back from.
 * Payloads of the three shapes (conversation, social event, friend requests) go through encode and
 * tryParse and must come back equal. A table of hand-written texts then marks the border between
 * accepted and rejected input. The process token differs from the other members in that it is
 * fetched while the test runs, so a helper splices it into the expected texts. The last test
 * covers the integer ids derived from string keys.
 */
#include "services/desktop/desktop_notification_payload.h"

#include <gtest/gtest.h>

namespace {

DesktopNotificationPayload social(const QString &sequence, const QString &category)
{
    DesktopNotificationPayload payload;
    payload.sequence = sequence;
    payload.category = category;
    payload.userId = QStringLiteral("42");
    payload.generation = 3;
    return payload;
}

QString processMember()
{
    // The token is asked for here and not spelled out, so the same helper serves the expected
    // encoding and the rows that must parse.
    return QString(QStringLiteral("\"process\":\"") + desktopProcessToken() + QStringLiteral("\""));
}

TEST(DesktopNotificationPayloadTest, EncodesItsMembersInTheirOrderAndParsesBackEqual)
{
    DesktopNotificationPayload message;
    // The fields that are set decide the kind: a group conversation gives "group", a sequence with
    // a category gives "social", and a payload with neither gives "friend_requests".
    message.conversation = ImConversationKey::group(QStringLiteral("@TGS#9"));
    message.userId = QStringLiteral("42");
    message.generation = 3;
    message.playSound = true;
    EXPECT_EQ(message.encode(), QStringLiteral(R"({"kind":"group","targetId":"@TGS#9","userId":"42","generation":3})"));

    // Thirty digits do not fit a 64-bit integer, so the round trip only holds while the sequence
    // is carried as text.
    const QString thirtyDigits = QStringLiteral("123456789012345678901234567890");
    const DesktopNotificationPayload event = social(thirtyDigits, QStringLiteral("friend"));
    const QString expected = QStringLiteral(R"({"kind":"social","sequence":")") + thirtyDigits + QStringLiteral("\",")
        + processMember() + QStringLiteral(R"(,"category":"friend","userId":"42","generation":3})");
    EXPECT_EQ(event.encode(), expected);

    DesktopNotificationPayload requests;
    requests.userId = QStringLiteral("42");
    EXPECT_EQ(requests.encode(), QStringLiteral(R"({"kind":"friend_requests","userId":"42","generation":0})"));

    for (const DesktopNotificationPayload &payload : { message, event, requests }) {
        const auto parsed = DesktopNotificationPayload::tryParse(payload.encode());
        ASSERT_TRUE(parsed) << payload.encode().toStdString();
        EXPECT_EQ(*parsed, payload) << "playSound is left out of equality";
        EXPECT_FALSE(parsed->playSound);
        EXPECT_EQ(parsed->kind(), payload.kind());
    }
}

TEST(DesktopNotificationPayloadTest, ParsingAcceptsOnlyPayloadsOfThisFormatAndProcess)
{
    const QString process = processMember();
    struct Case {
        QString text;
        bool valid;
    };
    // Most rejected rows spoil one member of an accepted row. A quoted "3" passes as a generation
    // and 0 is allowed, but -1 is not. The row with process "1" relies on the real token being
    // something else.
    const std::vector<Case> cases {
        { R"({"kind":"c2c","targetId":"u1","userId":"  42 ","generation":"3"})", true },
        { R"({"kind":"c2c","targetId":"u1","userId":"42","generation":-1})", false },
        { R"({"kind":"c2c","targetId":"u1","userId":"42","generation":"abc"})", false },
        { R"({"kind":"c2c","targetId":"u1","userId":"42"})", false },
        { R"({"kind":"c2c","targetId":"u1","userId":"  ","generation":1})", false },
        { R"({"kind":"c2c","targetId":"  ","userId":"42","generation":1})", false },
        { R"({"kind":"room","targetId":"u1","userId":"42","generation":1})", false },
        { R"({"kind":"friend_requests","userId":"42","generation":0})", true },
        { R"({"kind":"social","sequence":"7",)" + process + R"(,"category":"group","userId":"42","generation":1})", true },
        { R"({"kind":"social","sequence":"0",)" + process + R"(,"category":"group","userId":"42","generation":1})", false },
        { R"({"kind":"social","sequence":"7x",)" + process + R"(,"category":"group","userId":"42","generation":1})", false },
        { R"({"kind":"social","sequence":"7",)" + process + R"(,"category":"team","userId":"42","generation":1})", false },
        { R"({"kind":"social","sequence":"7","process":"1","category":"group","userId":"42","generation":1})", false },
        { R"(["kind"])", false },
        { "not json", false },
        { "   ", false },
    };
    for (const Case &c : cases)
        EXPECT_EQ(DesktopNotificationPayload::tryParse(c.text).has_value(), c.valid) << c.text.toStdString();
    EXPECT_FALSE(DesktopNotificationPayload::tryParse(std::nullopt));

    // Reuses the first row, so the one with the padded user id and the quoted generation has to
    // stay at the front of the table.
    const auto trimmed = DesktopNotificationPayload::tryParse(cases.front().text);
    ASSERT_TRUE(trimmed);
    EXPECT_EQ(trimmed->userId, QStringLiteral("42"));
    EXPECT_EQ(trimmed->generation, 3);
    EXPECT_EQ(trimmed->conversation, ImConversationKey::c2c(QStringLiteral("u1")));
}

TEST(DesktopNotificationPayloadTest, IdsAreStableNonNegativeAndBelowTwoToTheThirtyOne)
{
    const int id = desktopNotificationId(QStringLiteral("c2c:peer|m1"));
    EXPECT_EQ(id, desktopNotificationId(QStringLiteral("c2c:peer|m1")));
    // With a 32-bit int, being non-negative already keeps the id below 2^31.
    EXPECT_GE(id, 0);
    EXPECT_NE(id, desktopNotificationId(QStringLiteral("c2c:peer|m2")));
}

} // namespace
