/*
 * Sends pictures to the image upload address as hand-built multipart forms and checks what the
 * server stores, serves and refuses. One test follows a picture from its upload to its address and
 * then into a profile; the other goes through uploads that must fail. Each test has a fresh
 * harness with tokens for two users, so ownership is checked from both sides.
 */
#include "support/platform_harness.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// The same colour gives the same PNG bytes each time, so a test can compare a served body with a
// second call instead of keeping the first result.
QByteArray avatarPicture(const QColor &colour)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class MediaImageTest : public ::testing::Test {
protected:
    // A multi-section form with the purpose (when given) and the bytes as "file".
    Answer upload(const QByteArray &bytes, const QString &token, const QByteArray &purpose = "avatar")
    {
        QByteArray body;
        // Only a null purpose leaves the section out; a blank one such as "  " is still sent, so
        // the two cases reach the server as different forms.
        if (!purpose.isNull())
            body += "--b0undary\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n" + purpose + "\r\n";
        body += "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"face.png\"\r\nContent-Type: image/png\r\n\r\n"
            + bytes + "\r\n--b0undary--\r\n";
        return harness.callRaw("POST", QStringLiteral("/api/v1/media/images"), body, "multipart/form-data; boundary=b0undary", token);
    }
    Answer setAvatar(const std::string &assetId, const QString &token, qint64 version)
    {
        return harness.call("PATCH", QStringLiteral("/api/v1/me/profile"), Json{{"nickname", "新头像"}, {"avatar_asset_id", assetId}}, token,
            {{"If-Match", QByteArray("\"") + QByteArray::number(version) + "\""}});
    }

    // Must stay above the tokens: members are initialised in the order they are declared, and both
    // tokens come from the harness.
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
    const QString other = harness.tokenFor(10002);
};

// An uploaded picture is served at its address and becomes its uploader's avatar by its asset id, and nobody
// else's.
TEST_F(MediaImageTest, AnUploadedPictureBecomesItsUploadersAvatar)
{
    const Answer stored = upload(avatarPicture(Qt::darkCyan), user, " avatar ");
    ASSERT_EQ(stored.code(), 0) << stored.body.constData();
    const std::string assetId = stored.data()["asset_id"].get<std::string>();
    const QString url = QString::fromStdString(stored.data()["url"].get<std::string>());
    EXPECT_TRUE(url.startsWith(harness.origin() + QStringLiteral("/media/"))) << url.toStdString();
    // The harness takes a path, so the origin is cut off the front of the address first.
    EXPECT_EQ(harness.call("GET", url.mid(harness.origin().size())).body, avatarPicture(Qt::darkCyan));

    EXPECT_EQ(setAvatar(assetId, other, 1).status, 404) << "another user's upload is no avatar of theirs";
    const Answer saved = setAvatar(assetId, user, 1);
    ASSERT_EQ(saved.code(), 0) << saved.body.constData();
    EXPECT_EQ(saved.data()["profile"]["avatar_url"], url.toStdString());
}

TEST_F(MediaImageTest, AnUploadNeedsASignedInUserAPurposeAndAPicture)
{
    // QByteArray() is null and drops the purpose section. An empty file is a bad request (400),
    // while bytes that are there but hold no picture give 422.
    const struct {
        const char *name;
        QByteArray bytes;
        QByteArray purpose;
        int status;
        qint64 code;
    } cases[] = {
        {"no purpose", avatarPicture(Qt::red), QByteArray(), 400, 40001},
        {"blank purpose", avatarPicture(Qt::red), "  ", 400, 40001},
        {"no picture", "not a picture at all", "avatar", 422, 42201},
        {"empty file", QByteArray(""), "avatar", 400, 40001},
    };
    for (const auto &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = upload(item.bytes, user, item.purpose);
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_EQ(answer.code(), item.code);
    }
    EXPECT_EQ(upload(avatarPicture(Qt::red), QString()).status, 401);
    EXPECT_EQ(harness.callRaw("POST", QStringLiteral("/api/v1/media/images"), "{}", "application/json", user).status, 400);
}

} // namespace
