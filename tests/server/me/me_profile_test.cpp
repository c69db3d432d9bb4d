/*
 * Tests what a user reads and edits about themselves: the profile, its avatar and the public id.
 * Edits go through PATCH with an If-Match version; an accepted one raises the version and a
 * refused one leaves it alone, and several tests use that to prove nothing was saved. The id
 * change takes another way: it names the id the user saw instead of a version and is followed by a
 * cooldown. Two tests reach past the API into the server context, to register a counter and to
 * record avatar assets directly.
 */
#include "auth/account_test_support.h"
#include "core/server_context.h"
#include "store/account_store.h"
#include "store/media_asset_store.h"

#include <gtest/gtest.h>

using namespace servertest;

namespace {

class MeProfileTest : public ::testing::Test {
protected:
    // The headers have no default, so each call has to say which version it edits; an empty list
    // sends no If-Match at all.
    Answer patch(const Json &body, const QList<QPair<QByteArray, QByteArray>> &headers, qint64 userId = 10001)
    {
        return harness.call("PATCH", QStringLiteral("/api/v1/me/profile"), body, harness.tokenFor(userId), headers);
    }
    // Wraps the number in double quotes as an entity tag, so version(1) sends "1" with its quotes.
    static QList<QPair<QByteArray, QByteArray>> version(qint64 version)
    {
        return {{"If-Match", QByteArray("\"") + QByteArray::number(version) + "\""}};
    }
    Json me(qint64 userId) { return harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, harness.tokenFor(userId)).data(); }

    PlatformHarness harness;
};

TEST_F(MeProfileTest, TheProfileCarriesTheAccountTheCreatorAndTheInterests)
{
    const Json member = me(10001);
    EXPECT_EQ(member["id"], "10001");
    EXPECT_EQ(member["cobo_handle"], "xiaoyu");
    EXPECT_EQ(member["personal_qr_code"], "xiaoyu");
    EXPECT_EQ(member["status"], "normal");
    EXPECT_EQ(member["profile"]["nickname"], "林小雨");
    EXPECT_EQ(member["profile"]["version"], 1);
    EXPECT_EQ(member["profile"]["region"]["city_name"], "上海市");
    // A missing URL becomes an empty string, which fails the prefix check instead of reading an
    // empty optional.
    EXPECT_TRUE(json::string(member["profile"], "avatar_url").value_or(QString()).startsWith(harness.origin() + "/media/"));
    EXPECT_EQ(member["creator"], nullptr);
    // The extra parentheses keep the commas inside the braces from being taken as separators
    // between macro arguments.
    EXPECT_EQ(member["interests"], (Json::array({Json{{"id", "photography"}, {"name", "摄影"}}, Json{{"id", "travel"}, {"name", "旅行"}}})));
    // Only presence and integer type are checked, so the test does not depend on how much content
    // the harness holds.
    for (const char *counter : {"following_count", "followers_count", "likes_received_count", "post_count", "comment_count",
             "joined_community_count", "joined_chat_group_count", "favorites_count"})
        EXPECT_TRUE(member["statistics"][counter].is_number_integer()) << counter;

    const Json creator = me(10004);
    EXPECT_EQ(creator["creator"]["id"], "10004");
    EXPECT_EQ(creator["creator"]["status"], "active");
    EXPECT_EQ(creator["capabilities"]["can_apply_creator"], false);

    // A family's counters reach the answer once it registers them.
    harness.platform().context().accounts.counters().add(QStringLiteral("post_count"), [](qint64 id) { return id == 10004 ? 12 : 0; });
    // The registered function gives 12 for this id and 0 for others. The same number has to reach
    // both the statistics and the creator block.
    EXPECT_EQ(me(10004)["statistics"]["post_count"], 12);
    EXPECT_EQ(me(10004)["creator"]["post_count"], 12);
}

TEST_F(MeProfileTest, AnEditNamesItsVersionAndRaisesIt)
{
    const Json body{{"nickname", "  小雨  "}, {"bio", "新的简介"}, {"gender", "female"}, {"birthday", "1998-04-13"},
        {"occupation_code", "teacher"}, {"region_province_code", "330000"}, {"region_city_code", "330100"},
        {"region_district_code", "330106"}};
    // Leaving the version out and naming a wrong one are different refusals: 428 asks for the
    // missing header, 409 with code 40904 reports a version that is not current.
    const Answer missing = patch(body, {});
    EXPECT_EQ(missing.status, 428);
    const Answer stale = patch(body, version(0));
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.code(), 40904);

    // Version 1 is still accepted here, so the two refusals above did not raise it.
    const Answer saved = patch(body, version(1));
    ASSERT_EQ(saved.status, 200) << saved.body.toStdString();
    const Json &profile = saved.data()["profile"];
    EXPECT_EQ(profile["nickname"], "小雨");
    EXPECT_EQ(profile["version"], 2);
    // The request sent only codes; the answer adds the names that belong to them.
    EXPECT_EQ(profile["occupation_name"], "教师");
    EXPECT_EQ(profile["region"]["district_name"], "西湖区");
    // A fresh read must equal the answer to the edit, so that answer shows what was stored.
    EXPECT_EQ(me(10001)["profile"], profile);
    // The edit made on version 1 cannot be sent again over version 2.
    EXPECT_EQ(patch(body, version(1)).code(), 40904);
}

// Each body has one fault on top of an otherwise plain edit, so a 400 can be traced to the field
// its case names.
TEST_F(MeProfileTest, InvalidFieldsChangeNothing)
{
    // Merges the change over a base body. With a blank nickname, for example, only the nickname is
    // replaced while the empty bio and the null gender stay. In a merge patch a null inside the
    // change would remove the key, so null fields belong in the base.
    const auto with = [](Json change) {
        Json body{{"nickname", "小雨"}, {"bio", ""}, {"gender", nullptr}};
        body.merge_patch(change);
        return body;
    };
    // Some cases sit close to a rule: 241 letters are one over the bio limit, and 1998-02-30 has
    // the form of a date but names no real day. The nickname has 63 letters, well over 20. One
    // region joins a province code to a city and district of another province.
    const QList<QPair<const char *, Json>> cases{
        {"blank nickname", with(Json{{"nickname", "   "}})},
        {"long nickname", with(Json{{"nickname", std::string(21 * 3, 'a')}})},
        {"long bio", with(Json{{"bio", std::string(241, 'b')}})},
        {"gender", with(Json{{"gender", "robot"}})},
        {"future birthday", with(Json{{"birthday", "2999-01-01"}})},
        {"not a date", with(Json{{"birthday", "1998-02-30"}})},
        {"occupation", with(Json{{"occupation_code", "astronaut"}})},
        {"region of two provinces", with(Json{{"region_province_code", "310000"}, {"region_city_code", "330100"},
                                        {"region_district_code", "330106"}})},
        {"half a region", with(Json{{"region_district_code", "330106"}})},
    };
    for (const auto &[name, body] : cases) {
        SCOPED_TRACE(name);
        // Each case names version 1. Had an earlier one been saved, this would be stale and answer
        // 409 instead of 400.
        const Answer refused = patch(body, version(1));
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.code(), 40001);
    }
    EXPECT_EQ(me(10001)["profile"]["version"], 1);
}

// The nickname and the bio are counted in the characters the edit page's text sheet counts and shows under its
// field (20 and 240): an emoji of several code points, a family joined of several emoji or a flag is one.
TEST_F(MeProfileTest, TheNicknameAndTheBioAreCountedInTheCharactersTheEditorCounts)
{
    // The key names the field that receives the text, and accepted says whether the edit must be
    // saved or refused.
    struct Case {
        const char *name;
        const char *key;
        QString text;
        bool accepted;
    };
    // The lengths are equal in characters but not in storage. A family is three emoji with two
    // joiners, 8 UTF-16 units, and a flag is two symbols in 4 units, so 120 pairs make 240
    // characters in 1440 units. Counting units or code points would wrongly refuse them. The rain
    // cloud is an emoji plus a variation selector, so 20 of them take 60 units.
    const QList<Case> cases{
        {"240 Chinese characters", "bio", QStringLiteral("简").repeated(240), true},
        {"240 emoji of two code units", "bio", QStringLiteral("😀").repeated(240), true},
        {"120 families each followed by a flag", "bio", QStringLiteral("👨‍👩‍👧🇨🇳").repeated(120), true},
        {"240 latin letters", "bio", QString(240, QLatin1Char('b')), true},
        {"240 and the spaces around them", "bio", QStringLiteral("  ") + QStringLiteral("简").repeated(240) + QStringLiteral(" "), true},
        {"241 Chinese characters", "bio", QStringLiteral("简").repeated(241), false},
        {"241 emoji", "bio", QStringLiteral("😀").repeated(241), false},
        {"a nickname of 20 emoji", "nickname", QStringLiteral("🌧️").repeated(20), true},
        {"a nickname of 21 emoji", "nickname", QStringLiteral("🌧️").repeated(21), false},
    };
    // The version the next edit must name. It rises only with accepted cases: six of the nine are
    // accepted, so it ends at 7.
    qint64 expected = 1;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        Json body{{"nickname", "小雨"}, {"bio", "旧的简介"}};
        // Overwrites one of the two valid values above, so the other field cannot be the cause of
        // a refusal.
        body[item.key] = item.text.toStdString();
        const Answer answer = patch(body, version(expected));
        if (!item.accepted) {
            EXPECT_EQ(answer.status, 400) << answer.body.constData();
            // The key is turned into a std::string because comparing two char pointers would
            // compare addresses, not text.
            EXPECT_EQ(answer.envelope["message"],
                std::string(item.key) == "bio" ? "个人简介最多240个字符" : "昵称最多20个字符");
            continue;
        }
        // Stops the test on failure, since expected would no longer match the stored version and
        // the remaining cases would fail for that reason alone.
        ASSERT_EQ(answer.status, 200) << answer.body.constData();
        // The stored text is the trimmed one, which matters for the case with spaces around 240
        // characters: they are not counted and not kept.
        EXPECT_EQ(answer.data()["profile"][item.key], item.text.trimmed().toStdString());
        ++expected;
    }
    EXPECT_EQ(me(10001)["profile"]["version"], expected);
}

TEST_F(MeProfileTest, AnAvatarIsTakenOnlyFromTheUsersOwnUpload)
{
    // Works on the database of the running harness, so the assets exist for the server without a
    // picture being uploaded.
    MediaAssetStore assets(harness.platform().context().db);
    const MediaAssetStore::Asset mine = assets.record(10001, QStringLiteral("avatar"), QStringLiteral("/media/uploads/ab/mine.png"));
    const MediaAssetStore::Asset theirs = assets.record(10002, QStringLiteral("avatar"), QStringLiteral("/media/uploads/cd/theirs.png"));
    // Another user's asset is answered as not found, with the same code as the id that does not
    // exist in the request below.
    const Answer foreign = patch(Json{{"nickname", "小雨"}, {"avatar_asset_id", json::utf8(theirs.assetId)}}, version(1));
    EXPECT_EQ(foreign.status, 404);
    EXPECT_EQ(foreign.code(), 40401);
    EXPECT_EQ(json::string(foreign.envelope, "message"), QStringLiteral("头像资产不存在或不属于当前用户"));
    EXPECT_EQ(patch(Json{{"nickname", "小雨"}, {"avatar_asset_id", "img_unknown"}}, version(1)).code(), 40401);

    // The refusals saved nothing, so version 1 is still the current one.
    const Answer taken = patch(Json{{"nickname", "小雨"}, {"avatar_asset_id", json::utf8(mine.assetId)}}, version(1));
    ASSERT_EQ(taken.status, 200);
    EXPECT_EQ(taken.data()["profile"]["avatar_asset_id"], json::utf8(mine.assetId));
    // The store keeps a path, while the profile gives out a full URL with the server's origin in
    // front of it.
    EXPECT_EQ(taken.data()["profile"]["avatar_url"], json::utf8(harness.origin() + mine.path));
    // Sending the avatar the profile already has is no change of avatar.
    EXPECT_EQ(patch(Json{{"nickname", "小雨"}, {"avatar_asset_id", json::utf8(mine.assetId)}}, version(2)).status, 200);
}

} // namespace

namespace {

TEST(CoboIdTest, AnIdChangesOverTheOneTheUserSawThenRestsForACooldown)
{
    PlatformHarness harness;
    const QString token = harness.tokenFor(10001);
    const Json before = harness.call("GET", QStringLiteral("/api/v1/me/cobo-id"), nullptr, token).data();
    EXPECT_EQ(before["cobo_id"], "xiaoyu");
    EXPECT_EQ(before["can_change"], true);
    EXPECT_EQ(before["cooldown_days"], 180);
    EXPECT_EQ(before["next_change_at"], nullptr);
    EXPECT_EQ(before["profile_version"], 1);

    // The id the user believes to have plays the part that If-Match has for the profile, so no
    // version header is sent.
    const auto change = [&](const char *wanted, const char *expected) {
        return harness.call("PUT", QStringLiteral("/api/v1/me/cobo-id"),
            Json{{"cobo_id", wanted}, {"expected_current_id", expected}}, token);
    };
    // One id is too short and the other begins with a digit. Such refusals come before the
    // successful change, because after it the cooldown would stand in the way.
    EXPECT_EQ(change("xy", "xiaoyu").code(), 40001);
    EXPECT_EQ(change("1xiaoyu", "xiaoyu").code(), 40001);
    // The wanted id is well formed, but the expected one is not the user's current id, hence the
    // conflict code 40904.
    EXPECT_EQ(change("xiaoyu_new", "someone").code(), 40904);
    // Taken by 陈一舟, whatever the case.
    harness.call("PUT", QStringLiteral("/api/v1/me/cobo-id"), Json{{"cobo_id", "yizhou_2"}, {"expected_current_id", "yizhou"}},
        harness.tokenFor(10002));
    EXPECT_EQ(change("YIZHOU_2", "xiaoyu").code(), 40901);

    const Answer changed = change("xiaoyu_2025", "xiaoyu");
    ASSERT_EQ(changed.status, 200) << changed.body.toStdString();
    EXPECT_EQ(changed.data()["cobo_id"], "xiaoyu_2025");
    EXPECT_EQ(changed.data()["can_change"], false);
    EXPECT_TRUE(changed.data()["next_change_at"].is_string());
    // Changing the id raises the profile version from 1 to 2, so a profile edit prepared before it
    // would be stale.
    EXPECT_EQ(changed.data()["profile_version"], 2);
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/me"), nullptr, token).data()["cobo_handle"], "xiaoyu_2025");
    // The expected id is now the right one and the wanted one is well formed, so what refuses this
    // is the cooldown, with a code of its own.
    EXPECT_EQ(change("xiaoyu_2026", "xiaoyu_2025").code(), 40902);
}

} // namespace
