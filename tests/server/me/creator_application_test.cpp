/*
 * Exercises creator applications over the API: a picture is uploaded as multipart form data, its
 * asset id goes into an application, and the latest-application read shows what was kept. The
 * fixture wraps these three requests, and gtest builds a new fixture with its own harness for each
 * test. One test follows an application that is accepted, the other sends forms and applicants
 * that must be refused and checks that the refused forms left nothing behind.
 */
#include "support/platform_harness.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class CreatorApplicationTest : public ::testing::Test {
protected:
    // The multipart body is put together by hand, so the boundary in the header and the delimiters
    // in the body must stay in step: the header names b0undary, the body writes it with two
    // leading dashes, and the closing one has two trailing dashes as well. The upload is checked
    // with EXPECT because a gtest ASSERT cannot stand in a function that returns a value.
    std::string uploadPortfolio(const QString &token, const QByteArray &purpose = "creator_portfolio")
    {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkYellow);
        QByteArray bytes;
        // The buffer writes straight into bytes, so the PNG is encoded in memory and needs no
        // temporary file.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QByteArray body = "--b0undary\r\nContent-Disposition: form-data; name=\"purpose\"\r\n\r\n" + purpose
            + "\r\n--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"work.png\"\r\n"
              "Content-Type: image/png\r\n\r\n"
            + bytes + "\r\n--b0undary--\r\n";
        const Answer stored = harness.callRaw(
            "POST", QStringLiteral("/api/v1/media/images"), body, "multipart/form-data; boundary=b0undary", token);
        EXPECT_EQ(stored.code(), 0) << stored.body.constData();
        return stored.data().value("asset_id", std::string());
    }
    // The key is a parameter of its own so that a test can repeat one body under the same key or
    // under another.
    Answer apply(const QString &token, const Json &body, const QByteArray &key)
    {
        return harness.call(
            "POST", QStringLiteral("/api/v1/me/creator-applications"), body, token, { { "Idempotency-Key", key } });
    }
    Json latest(const QString &token)
    {
        return harness.call("GET", QStringLiteral("/api/v1/me/creator-applications/latest"), nullptr, token).data();
    }

    PlatformHarness harness;
    // Members are initialised in the order of declaration, so harness has to stay above the token
    // it makes.
    const QString plain = harness.tokenFor(10001);
};

// A plain user has no application until one is filed; then the latest is pending with its named interests, the
// profile stops offering another, a retry of the same key answers the same one and a new key is refused.
TEST_F(CreatorApplicationTest, AFiledApplicationIsPendingAndNotFiledTwice)
{
    EXPECT_TRUE(latest(plain).is_null());
    const std::string asset = uploadPortfolio(plain);
    // The intro has two spaces at each end, which the answer is expected to have lost. Photography
    // is sent first, which is why its name is looked for at index 0.
    const Json body { { "interest_ids", Json::array({ "photography", "travel" }) },
        { "intro", "  城市夜景与街头摄影，每周更新一组  " }, { "portfolio_asset_ids", Json::array({ asset }) } };
    const Answer filed = apply(plain, body, "k-1");
    ASSERT_EQ(filed.code(), 0) << filed.body.constData();
    EXPECT_EQ(filed.data()["status"], "pending");
    EXPECT_EQ(filed.data()["intro"], "城市夜景与街头摄影，每周更新一组");
    EXPECT_EQ(filed.data()["main_interests"][0]["name"], "摄影");
    EXPECT_EQ(filed.data()["portfolio_asset_ids"], Json::array({ asset }));

    EXPECT_EQ(latest(plain)["id"], filed.data()["id"]);
    const Json me = harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, plain).data();
    EXPECT_EQ(me["creator_application"]["status"], "pending");
    EXPECT_EQ(me["capabilities"]["can_apply_creator"], false);

    EXPECT_EQ(apply(plain, body, "k-1").data()["id"], filed.data()["id"]);
    EXPECT_EQ(apply(plain, body, "k-2").status, 409);
}

// Each case breaks the form in one respect and must be refused with 400, which sets it apart from
// the 409 given to an applicant who may not file at all.
TEST_F(CreatorApplicationTest, RefusesWhatTheFormWouldNotSend)
{
    // These are real uploads, so the last two cases are about the owner and the purpose of an
    // existing asset and not about an unknown id.
    const std::string foreign = uploadPortfolio(harness.tokenFor(10002));
    const std::string avatar = uploadPortfolio(plain, "avatar");
    const Json intro = "城市夜景与街头摄影，每周更新一组";
    struct Case {
        const char *name;
        Json body;
    };
    const Case cases[] = {
        { "no interest",
            Json { { "interest_ids", Json::array() }, { "intro", intro }, { "portfolio_asset_ids", Json::array() } } },
        { "four interests",
            Json { { "interest_ids", Json::array({ "food", "travel", "pets", "art" }) }, { "intro", intro },
                { "portfolio_asset_ids", Json::array() } } },
        { "unknown interest",
            Json { { "interest_ids", Json::array({ "nope" }) }, { "intro", intro },
                { "portfolio_asset_ids", Json::array() } } },
        { "short intro",
            Json { { "interest_ids", Json::array({ "food" }) }, { "intro", " 太短了 " },
                { "portfolio_asset_ids", Json::array() } } },
        { "another user's picture",
            Json { { "interest_ids", Json::array({ "food" }) }, { "intro", intro },
                { "portfolio_asset_ids", Json::array({ foreign }) } } },
        { "a picture for something else",
            Json { { "interest_ids", Json::array({ "food" }) }, { "intro", intro },
                { "portfolio_asset_ids", Json::array({ avatar }) } } },
    };
    int serial = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a key of its own, r-1 to r-6, so none can be answered from the key of an
        // earlier one.
        EXPECT_EQ(apply(plain, c.body, "r-" + QByteArray::number(++serial)).status, 400);
    }
    // Still null after six refusals: none of them left an application.
    EXPECT_TRUE(latest(plain).is_null());

    // The world's pending applicant and an active creator may not file one.
    const Json valid { { "interest_ids", Json::array({ "music" }) }, { "intro", intro },
        { "portfolio_asset_ids", Json::array() } };
    EXPECT_EQ(latest(harness.tokenFor(10003))["status"], "pending");
    EXPECT_EQ(apply(harness.tokenFor(10003), valid, "p-1").status, 409);
    EXPECT_EQ(apply(harness.tokenFor(10004), valid, "c-1").status, 409);
}

} // namespace
