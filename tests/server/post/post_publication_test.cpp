/*
 * Takes picture posts through uploading, preparing and publishing, by sending requests to a
 * platform harness. An upload gives a source id, a preparation turns source ids into image
 * addresses, and a publish call makes the post from that preparation. Preparing also needs the
 * token of the author's watermark policy, so that policy is read first, and its own saving is
 * tested last. Pictures are of one plain colour, so that stored bytes can be compared whole and a
 * stamp shows as pixels of another colour.
 */
#include "support/platform_harness.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

// Returns an encoded 320 by 240 picture. The same arguments give the same bytes, so tests call it
// again to get the expected value instead of keeping the first result.
QByteArray picture(const QColor &colour, const char *format = "PNG")
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// How many pixels of a region differ from a colour.
int differing(const QImage &image, const QRect &region, const QColor &colour)
{
    int count = 0;
    // QRect's bottom() and right() are the last row and column inside it, so both loops include
    // them: QRect(200, 200, 120, 40) covers x 200 to 319 and y 200 to 239, 4800 pixels.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x)
            count += image.pixelColor(x, y) != colour ? 1 : 0;
    }
    return count;
}

class PostPublicationTest : public ::testing::Test {
protected:
    Answer upload(const QByteArray &bytes, const QString &token, const QByteArray &field = "file")
    {
        // A form with one part, written by hand: the blank line starts the content, and the line
        // break after the bytes belongs to the closing boundary. File name and type stay those of
        // a PNG whatever the bytes are, so a refused text was recognised by its content.
        const QByteArray body = "--b0undary\r\nContent-Disposition: form-data; name=\"" + field
            + "\"; filename=\"photo.png\"\r\nContent-Type: image/png\r\n\r\n" + bytes + "\r\n--b0undary--\r\n";
        return harness.callRaw("POST", QStringLiteral("/api/v2/post-images"), body, "multipart/form-data; boundary=b0undary",
            token);
    }
    QString sourceOf(const QByteArray &bytes, const QString &token)
    {
        const Answer answer = upload(bytes, token);
        // EXPECT and not ASSERT, because ASSERT returns without a value and so fits only functions
        // returning void.
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        return QString::fromStdString(answer.data().value("source_id", std::string()));
    }
    Json policy(const QString &token)
    {
        return harness.call("GET", QStringLiteral("/api/v2/me/post-watermark"), nullptr, token).data();
    }
    // Repeating a call with the same key and body gives the publication that already exists, so
    // tests use a new key for each separate preparation.
    Answer prepare(const Json &body, const QString &token, const QByteArray &key)
    {
        return harness.call("POST", QStringLiteral("/api/v2/post-publications/prepare"), body, token, {{"Idempotency-Key", key}});
    }
    Answer publish(const QString &id, const Json &body, const QString &token, const QByteArray &key)
    {
        return harness.call("POST", QStringLiteral("/api/v2/post-publications/%1/publish").arg(id), body, token,
            {{"Idempotency-Key", key}});
    }
    // Gets the bytes behind an absolute address from an answer. The origin is cut off by its
    // length alone, so the address has to begin with it.
    QByteArray fetch(const Json &url)
    {
        return harness.call("GET", QString::fromStdString(url.get<std::string>()).mid(harness.origin().size())).body;
    }

    // Declared ahead of the tokens: members are initialised in declaration order, and both
    // initialisers below call it.
    PlatformHarness harness;
    const QString user = harness.tokenFor(10001);
    const QString creator = harness.tokenFor(10004);
};

TEST_F(PostPublicationTest, AnUploadMustBeAPictureOfBoundedSize)
{
    const Answer stored = upload(picture(Qt::red), user);
    ASSERT_EQ(stored.code(), 0) << stored.body.constData();
    EXPECT_TRUE(stored.data()["source_id"].get<std::string>().starts_with("src_"));
    EXPECT_EQ(stored.data()["width"], 320);
    EXPECT_EQ(fetch(stored.data()["url"]), picture(Qt::red));

    struct Case {
        const char *name;
        QByteArray bytes;
        QByteArray field;
        int status;
        qint64 code;
    };
    QByteArray oversized = picture(Qt::blue);
    // The zeros follow a complete picture, so the start still reads as a PNG and the length alone
    // is wrong: 20971520 bytes plus the picture.
    oversized.append(QByteArray(20 * 1024 * 1024, '\0'));
    // Two refusals share status 422 and differ in code: 42201 for bytes that do not look like a
    // picture, 42202 for a PNG signature with filler behind it that cannot be decoded.
    const QList<Case> cases{
        {"text", "hello, not a picture", "file", 422, 42201},
        {"signature only", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'), "file", 422, 42202},
        {"empty", QByteArray(), "file", 400, 40001},
        {"another field", picture(Qt::red), "photo", 400, 40001},
        {"oversized", oversized, "file", 413, 41301},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer answer = upload(item.bytes, user, item.field);
        EXPECT_EQ(answer.status, item.status);
        EXPECT_EQ(answer.code(), item.code);
    }
    EXPECT_EQ(harness.callRaw("POST", QStringLiteral("/api/v2/post-images"), "{}", "application/json", user).code(), 40001);
}

TEST_F(PostPublicationTest, APublicationBecomesOnePostHoweverOftenItIsPublished)
{
    const QString first = sourceOf(picture(Qt::red), user);
    const QString second = sourceOf(picture(Qt::green), user);
    const Json current = policy(user);
    EXPECT_EQ(current["eligible"], false);
    const Json prepareBody{{"post_type", "personal"}, {"policy_token", current["token"]},
        {"source_ids", {first.toStdString(), second.toStdString()}}};
    const Answer prepared = prepare(prepareBody, user, "prep-1");
    ASSERT_EQ(prepared.code(), 0) << prepared.body.constData();
    EXPECT_EQ(prepared.data()["state"], "ready");
    EXPECT_EQ(prepared.data()["post_id"], nullptr);
    ASSERT_EQ(prepared.data()["image_urls"].size(), 2u);
    EXPECT_EQ(fetch(prepared.data()["image_urls"][0]), picture(Qt::red)) << "no watermark for a personal post of a user";
    // A retried preparation answers the same publication.
    EXPECT_EQ(prepare(prepareBody, user, "prep-1").data()["id"], prepared.data()["id"]);

    const QString id = QString::fromStdString(prepared.data()["id"].get<std::string>());
    const Json body{{"post_type", "personal"}, {"content", "两张图的动态"}, {"topic_ids", Json::array()}, {"show_location", false}};
    const Answer published = publish(id, body, user, id.toUtf8());
    ASSERT_EQ(published.code(), 0) << published.body.constData();
    const Json postId = published.data()["id"];
    EXPECT_EQ(published.data()["asset_count"], 2);
    EXPECT_EQ(published.data()["assets"][1]["url"], prepared.data()["image_urls"][1]);

    // The same request again, a request under another key, and the read-back all name the one post.
    EXPECT_EQ(publish(id, body, user, id.toUtf8()).data()["id"], postId);
    // A key not used before makes no second post either, so the limit of one belongs to the
    // publication and not to the key.
    EXPECT_EQ(publish(id, body, user, "another-key").data()["id"], postId);
    const Answer status = harness.call("GET", QStringLiteral("/api/v2/post-publications/%1").arg(id), nullptr, user);
    EXPECT_EQ(status.data()["state"], "published");
    EXPECT_EQ(status.data()["post_id"], postId);
    // The whole list is counted, so a second post would show here even if the answers above had
    // named the first.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me/posts"), nullptr, user).data()["items"].size(), 1u);

    // Nobody else sees or publishes the publication.
    const QString stranger = harness.tokenFor(10002);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v2/post-publications/%1").arg(id), nullptr, stranger).status, 404);
    EXPECT_EQ(publish(id, body, stranger, "k").status, 404);
}

TEST_F(PostPublicationTest, PreparationChecksTheSourcesTheScopeAndThePolicyToken)
{
    const QString mine = sourceOf(picture(Qt::red), user);
    const QString theirs = sourceOf(picture(Qt::blue), harness.tokenFor(10002));
    const std::string token = policy(user)["token"].get<std::string>();
    struct Case {
        const char *name;
        Json body;
        int status;
        qint64 code;
    };
    // The statuses tell the refusals apart: 409 for an outdated policy token, 422 for a source of
    // another user, 403 for a scope the caller has no right to, and 400 for a request that is
    // incomplete or names an unknown scope.
    const QList<Case> cases{
        {"stale token", Json{{"post_type", "personal"}, {"policy_token", "old"}, {"source_ids", {mine.toStdString()}}}, 409,
            40906},
        {"another user's source",
            Json{{"post_type", "personal"}, {"policy_token", token}, {"source_ids", {theirs.toStdString()}}}, 422, 42201},
        {"no sources", Json{{"post_type", "personal"}, {"policy_token", token}, {"source_ids", Json::array()}}, 400, 40001},
        {"creator scope of a user",
            Json{{"post_type", "creator"}, {"policy_token", token}, {"source_ids", {mine.toStdString()}}}, 403, 40301},
        {"community without id",
            Json{{"post_type", "community"}, {"policy_token", token}, {"source_ids", {mine.toStdString()}}}, 400, 40001},
        {"community of no membership",
            Json{{"post_type", "community"}, {"community_id", 204}, {"policy_token", token},
                {"source_ids", {mine.toStdString()}}},
            403, 40301},
        {"unknown scope", Json{{"post_type", "story"}, {"policy_token", token}, {"source_ids", {mine.toStdString()}}}, 400,
            40001},
    };
    int n = 0;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // Keys run from case-1 to case-7, so that no case can be answered as a retry of an earlier
        // one.
        const Answer answer = prepare(item.body, user, QByteArray("case-") + QByteArray::number(++n));
        EXPECT_EQ(answer.status, item.status) << answer.body.constData();
        EXPECT_EQ(answer.code(), item.code);
    }
}

TEST_F(PostPublicationTest, TheWatermarkIsStampedWhereTheAuthorsPolicyApplies)
{
    // 10004 stamps creator works and community posts.
    Json current = policy(creator);
    EXPECT_EQ(current["eligible"], true);
    EXPECT_EQ(current["enabled"], true);
    // Plain strings in braces make a JSON array, as only a list of pairs becomes an object. The
    // parentheses keep the macro from splitting at the comma.
    EXPECT_EQ(current["scopes"], (Json{"creator", "community"}));
    EXPECT_EQ(current["watermark_text"], "@山野阿青");
    const QByteArray plain = picture(QColor(40, 90, 160));
    const QString source = sourceOf(plain, creator);
    const Answer stamped = prepare(Json{{"post_type", "creator"}, {"policy_token", current["token"]},
                                       {"source_ids", {source.toStdString()}}},
        creator, "w-1");
    ASSERT_EQ(stamped.code(), 0) << stamped.body.constData();
    const QImage result = QImage::fromData(fetch(stamped.data()["image_urls"][0]));
    ASSERT_FALSE(result.isNull());
    EXPECT_EQ(result.size(), QSize(320, 240));
    const QColor blue(40, 90, 160);
    // The region is the last 120 columns and 40 rows. The low threshold asks for a mark without
    // fixing its font or shape.
    EXPECT_GT(differing(result, QRect(200, 200, 120, 40), blue), 20) << "the nickname sits in the lower right corner";
    EXPECT_EQ(differing(result, QRect(0, 0, 160, 120), blue), 0);

    const Answer unstamped = prepare(Json{{"post_type", "personal"}, {"policy_token", current["token"]},
                                         {"source_ids", {source.toStdString()}}},
        creator, "w-2");
    // An answer that is no picture fails too: a null QImage gives invalid colours, and all 4800
    // pixels would count.
    EXPECT_EQ(differing(QImage::fromData(fetch(unstamped.data()["image_urls"][0])), QRect(200, 200, 120, 40), blue), 0)
        << "a personal post is outside the policy's scopes";
}

TEST_F(PostPublicationTest, TheWatermarkPolicySavesUnderItsVersion)
{
    const Json current = policy(creator);
    const qint64 version = current["version"].get<qint64>();
    // An empty ifMatch leaves the header out, which is answered with 428 and not as an outdated
    // version.
    const auto save = [this](const Json &body, const QByteArray &ifMatch) {
        QList<QPair<QByteArray, QByteArray>> headers;
        if (!ifMatch.isEmpty())
            headers.append({"If-Match", ifMatch});
        return harness.call("PUT", QStringLiteral("/api/v2/me/post-watermark"), body, creator, headers);
    };
    const QByteArray match = '"' + QByteArray::number(version) + '"';
    const Answer saved = save(Json{{"enabled", true}, {"scopes", {"community", "creator", "personal"}}}, match);
    ASSERT_EQ(saved.code(), 0) << saved.body.constData();
    EXPECT_EQ(saved.data()["scopes"], (Json{"creator", "personal", "community"})) << "scopes keep their fixed order";
    EXPECT_EQ(saved.data()["version"], version + 1);
    EXPECT_NE(saved.data()["token"], current["token"]);

    EXPECT_EQ(save(Json{{"enabled", false}, {"scopes", Json::array()}}, match).code(), 40904) << "the old version is stale";
    EXPECT_EQ(save(Json{{"enabled", false}, {"scopes", Json::array()}}, {}).status, 428);
    // The refused saves left the version alone, so this one is still current and the cases below
    // fail on their content: enabled without a scope, an unknown scope, and no enabled field.
    const QByteArray now = '"' + QByteArray::number(version + 1) + '"';
    EXPECT_EQ(save(Json{{"enabled", true}, {"scopes", Json::array()}}, now).code(), 42201);
    EXPECT_EQ(save(Json{{"enabled", true}, {"scopes", {"story"}}}, now).code(), 40001);
    EXPECT_EQ(save(Json{{"scopes", {"creator"}}}, now).code(), 40001);
    // A user who is no creator may not switch it on.
    EXPECT_EQ(harness.call("PUT", QStringLiteral("/api/v2/me/post-watermark"), Json{{"enabled", true}, {"scopes", {"personal"}}},
                  user, {{"If-Match", "\"1\""}})
                  .code(),
        42201);
}

} // namespace
