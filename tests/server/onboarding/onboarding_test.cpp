/*
 * Checks the interest catalogue and the step that takes a newly registered account to the home
 * page. OnboardingTest registers a phone account before each test and keeps its token and id; the
 * tests then record avatar assets directly in the platform's database and send the profile through
 * complete(). The next_step value, read from the answer, from a new sign-in or from the user's own
 * data, shows which stage the account has reached.
 */
#include "auth/account_test_support.h"
#include "core/server_context.h"
#include "store/media_asset_store.h"

#include <set>

#include <gtest/gtest.h>

using namespace servertest;

namespace {

TEST(InterestCatalogTest, TheCatalogueIsOpenToEverybodyInItsOrder)
{
    PlatformHarness harness;
    // No token is passed, which is what shows that the catalogue needs no sign-in.
    const Answer answer = harness.call("GET", QStringLiteral("/api/v1/interest-categories"));
    ASSERT_EQ(answer.status, 200);
    const Json &categories = answer.data();
    ASSERT_TRUE(categories.is_array());
    ASSERT_GE(categories.size(), 3u);
    EXPECT_EQ(categories[0]["code"], "lifestyle");
    EXPECT_EQ(categories[0]["name"], "生活方式");
    // This compares the whole object, so an additional field in an interest would fail the test as
    // well.
    EXPECT_EQ(categories[0]["interests"][0], (Json{{"id", "food"}, {"name", "美食"}}));
    // Every interest the sample creators have is in it.
    std::set<std::string> ids;
    // The ids are gathered over all categories, so an interest may move to another category
    // without breaking the check below, but may not disappear.
    for (const Json &category : categories)
        for (const Json &interest : category["interests"])
            ids.insert(interest["id"]);
    for (const char *id : {"photography", "food", "travel", "art", "tech", "fitness", "pets", "books", "music", "outdoors"})
        EXPECT_TRUE(ids.count(id)) << id;
}

class OnboardingTest : public ::testing::Test {
protected:
    // The same phone number can be registered for every test because each has its own harness. The
    // id is kept as a number because recording an asset needs the owner's id.
    void SetUp() override
    {
        session = registerPhone(harness, inbox, "13900000001");
        token = accessTokenOf(session);
        userId = json::text(session["user"]["id"]).toLongLong();
    }
    Answer complete(Json body) { return harness.call("PUT", QStringLiteral("/api/v1/me/onboarding"), body, token); }
    // Opens a store on the harness's own database, so an asset recorded here can be named in a
    // request without an upload first.
    MediaAssetStore assets() { return MediaAssetStore(harness.platform().context().db); }

    SmsInbox inbox;
    PlatformHarness harness;
    Json session;
    QString token;
    qint64 userId = 0;
};

TEST_F(OnboardingTest, CompletingTheProfileMovesTheAccountToTheHome)
{
    ASSERT_EQ(session["next_step"], "complete_profile");
    const MediaAssetStore::Asset avatar
        = assets().record(userId, QStringLiteral("avatar"), QStringLiteral("/media/uploads/aa/avatar.png"));
    // "music" is sent twice and counts once, which leaves three different interests in the order
    // they were sent. The nickname loses its outer spaces. The stored path has no host, so the
    // origin is put in front of it for the URL.
    const Answer done = complete(Json{{"nickname", " 新朋友 "}, {"interest_ids", Json::array({"music", "travel", "food", "music"})},
        {"avatar_asset_id", json::utf8(avatar.assetId)}, {"avatar_url", json::utf8(harness.origin() + avatar.path)}});
    ASSERT_EQ(done.status, 200) << done.body.toStdString();
    EXPECT_EQ(done.data()["profile"]["nickname"], "新朋友");
    EXPECT_EQ(done.data()["profile"]["avatar_asset_id"], json::utf8(avatar.assetId));
    EXPECT_EQ(done.data()["profile"]["version"], 2);
    EXPECT_EQ(done.data()["interests"],
        (Json::array({Json{{"id", "music"}, {"name", "音乐"}}, Json{{"id", "travel"}, {"name", "旅行"}},
            Json{{"id", "food"}, {"name", "美食"}}})));
    EXPECT_EQ(done.data()["next_step"], "entry_home");
    // A new sign-in reports the stage afresh, which shows that it was saved and not just echoed in
    // the answer above.
    EXPECT_EQ(signIn(harness, "13900000001", "newpass123")["next_step"], "entry_home");
    EXPECT_EQ(signIn(harness, "13900000001", "newpass123")["user"]["nickname"], "新朋友");
}

TEST_F(OnboardingTest, TheNicknameIsCountedInTheCharactersTheFormCounts)
{
    // Twenty emoji are twenty characters in the form, forty UTF-16 units.
    const MediaAssetStore::Asset mine = assets().record(userId, QStringLiteral("avatar"), QStringLiteral("/media/uploads/aa/a.png"));
    // Twenty is the longest nickname accepted; the next test has 21 refused. Counting UTF-16 units
    // or UTF-8 bytes would give 40 or 80 here and wrongly refuse it.
    const QString twenty = QString(QStringLiteral("😀")).repeated(20);
    const Answer done = complete(Json{{"nickname", json::utf8(twenty)}, {"interest_ids", Json::array({"music", "travel", "food"})},
        {"avatar_asset_id", json::utf8(mine.assetId)}});
    EXPECT_EQ(done.status, 200);
    EXPECT_EQ(done.data()["profile"]["nickname"], json::utf8(twenty));
}

TEST_F(OnboardingTest, AnIncompleteProfileIsRefused)
{
    const MediaAssetStore::Asset mine = assets().record(userId, QStringLiteral("avatar"), QStringLiteral("/media/uploads/aa/a.png"));
    // This asset exists but belongs to user 10001, so its refusal comes from ownership and not
    // from a missing record.
    const MediaAssetStore::Asset theirs = assets().record(10001, QStringLiteral("avatar"), QStringLiteral("/media/uploads/bb/b.png"));
    const Json three = Json::array({"music", "travel", "food"});
    struct Case {
        const char *name;
        Json body;
        int status;
        qint64 code;
    };
    // Each body has one fault and is otherwise complete, so the refusal can be traced to it. "two
    // interests" sends three entries, but duplicates are dropped before counting, which leaves
    // music and travel. Another user's avatar gives 404, as if it did not exist.
    const QList<Case> cases{
        {"two interests", Json{{"nickname", "新朋友"}, {"interest_ids", Json::array({"music", "travel", "music"})},
                              {"avatar_asset_id", json::utf8(mine.assetId)}}, 400, 40001},
        {"unknown interest", Json{{"nickname", "新朋友"}, {"interest_ids", Json::array({"music", "travel", "knitting"})},
                                 {"avatar_asset_id", json::utf8(mine.assetId)}}, 400, 40001},
        {"no nickname", Json{{"nickname", " "}, {"interest_ids", three}, {"avatar_asset_id", json::utf8(mine.assetId)}}, 400, 40001},
        {"no avatar", Json{{"nickname", "新朋友"}, {"interest_ids", three}}, 400, 40001},
        {"21 characters", Json{{"nickname", json::utf8(QString(QStringLiteral("😀")).repeated(21))}, {"interest_ids", three},
                              {"avatar_asset_id", json::utf8(mine.assetId)}}, 400, 40001},
        {"someone else's avatar", Json{{"nickname", "新朋友"}, {"interest_ids", three}, {"avatar_asset_id", json::utf8(theirs.assetId)}},
            404, 40401},
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        const Answer refused = complete(item.body);
        EXPECT_EQ(refused.status, item.status);
        EXPECT_EQ(refused.code(), item.code);
    }
    // After all the refusals the account is still at its first step, so no faulty profile moved it
    // on.
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, token).data()["next_step"], "complete_profile");
}

} // namespace
