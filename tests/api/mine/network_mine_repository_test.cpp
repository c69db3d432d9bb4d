/*
 * Checks how profile JSON becomes a MineProfile, and how that profile becomes a QNUser, without
 * any server. Text goes through JsonRead::parse into the static decodeV2Profile; the tests then
 * look at the defaults for absent keys, the conversions for odd value types and the one partial
 * record that is refused. The last test also covers the region display name, which is built from
 * the record alone.
 */
#include "api/mine/network_mine_repository.h"

#include "utils/json_read.h"
#include "utils/json_type_error.h"

#include <gtest/gtest.h>

namespace {

MineProfile decode(const char *json)
{
    return NetworkMineRepository::decodeV2Profile(JsonRead::parse(json));
}

// Absent keys must not throw: numbers become 0, the region stays unset, and nickname, role and
// status get fixed texts.
TEST(NetworkMineRepositoryTest, AnEmptyEnvelopeGivesTheDefaults)
{
    const MineProfile profile = decode("{}");
    EXPECT_EQ(profile.id, 0);
    EXPECT_EQ(profile.coboId, QString());
    EXPECT_EQ(profile.personalQrCode, QString());
    EXPECT_EQ(profile.nickname, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(profile.region, std::nullopt);
    EXPECT_EQ(profile.profileVersion, 0);
    EXPECT_EQ(profile.role, QStringLiteral("user"));
    EXPECT_EQ(profile.status, QStringLiteral("normal"));
    EXPECT_FALSE(profile.verified);
    EXPECT_EQ(profile.stat, MineStats {});
    EXPECT_TRUE(profile.interests.isEmpty());
    EXPECT_EQ(profile.creatorApplication, MineCreatorApplication {});
}

TEST(NetworkMineRepositoryTest, LenientReadersFollowTheirRules)
{
    struct Case {
        const char *json;
        std::function<void(const MineProfile &)> check;
    };
    // Each row holds one input and its own check. A null cobo_handle falls through to cobo_id,
    // while the number 88 is kept as the text "88". An id is taken from a whole number or its
    // text, so 42.0 and "4.2" both give 0. Capability flags accept the text "TRUE" in capitals but
    // neither 1 nor "1". In lists, an interest that is no object is skipped, whereas a null auth
    // provider stays as the text "null".
    const std::vector<Case> cases = {
        { R"({"cobo_handle":null,"cobo_id":"c-1"})", [](const MineProfile &p) { EXPECT_EQ(p.coboId, "c-1"); } },
        { R"({"cobo_handle":88,"cobo_id":"c-1"})", [](const MineProfile &p) { EXPECT_EQ(p.coboId, "88"); } },
        { R"({"id":"42"})", [](const MineProfile &p) { EXPECT_EQ(p.id, 42); } },
        { R"({"id":42.0})", [](const MineProfile &p) { EXPECT_EQ(p.id, 0); } },
        { R"({"id":"4.2"})", [](const MineProfile &p) { EXPECT_EQ(p.id, 0); } },
        { R"({"creator":{}})", [](const MineProfile &p) { EXPECT_EQ(p.role, "user"); } },
        { R"({"creator":{"status":"pending"}})",
            [](const MineProfile &p) {
                // A creator object with a status is enough for the creator role; the verified mark
                // needs the status "active", as the next row shows.
                EXPECT_EQ(p.role, "creator");
                EXPECT_FALSE(p.verified);
            } },
        { R"({"creator":{"status":"active"}})", [](const MineProfile &p) { EXPECT_TRUE(p.verified); } },
        { R"({"capabilities":{"can_apply_creator":"TRUE","can_enter_business":1,"can_create_chat_group":"1"}})",
            [](const MineProfile &p) {
                EXPECT_TRUE(p.capabilities.canApplyCreator);
                EXPECT_FALSE(p.capabilities.canEnterBusiness);
                EXPECT_FALSE(p.capabilities.canCreateChatGroup);
            } },
        { R"({"profile":{"region":{}}})", [](const MineProfile &p) { EXPECT_EQ(p.region, std::nullopt); } },
        { R"({"interests":[{"id":1,"name":"跑步"},"x",{"id":"2"}],"auth_providers":["a",null]})",
            [](const MineProfile &p) {
                ASSERT_EQ(p.interests.size(), 2);
                EXPECT_EQ(p.interests[0].id, "1");
                EXPECT_EQ(p.interests[1].name, QString());
                EXPECT_EQ(p.authProviders, (QStringList { "a", "null" }));
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        c.check(decode(c.json));
    }
    // An empty region object reads as no region, but one that is partly filled is an error: here
    // district_name is missing, and the decoder throws instead of showing half an address.
    EXPECT_THROW(decode(R"({"profile":{"region":{"province_code":"1","province_name":"a","city_code":"2",)"
                        R"("city_name":"b","district_code":"3"}}})"),
        JsonTypeError);
}

TEST(NetworkMineRepositoryTest, RegionNamesAndTheCurrentUserRecord)
{
    // Province and city share one name here, so it is shown once: "北京市 朝阳区" instead of three
    // parts.
    const MineRegion municipality { "11", "北京市", "1101", "北京市", "110105", "朝阳区" };
    EXPECT_EQ(municipality.displayName(), QStringLiteral("北京市 朝阳区"));
    const MineRegion city { "44", "广东省", "4403", "深圳市", "440305", "南山区" };
    EXPECT_EQ(city.displayName(), QStringLiteral("广东省 深圳市 南山区"));

    const MineProfile profile = decode(R"({"id":42,"phone_masked":"138****0000","status":"normal",)"
                                       R"("profile":{"nickname":"小鹿","avatar_url":"u","version":7},)"
                                       R"("creator":{"id":9,"status":"pending"},"auth_providers":["weixin"],)"
                                       R"("capabilities":{"can_create_chat_group":true,"restricted_capabilities":["chat"]}})");
    const QNUser user = qnUserFromMineProfile(profile);
    EXPECT_EQ(user.id, QStringLiteral("42"));
    EXPECT_EQ(user.phoneMasked, QStringLiteral("138****0000"));
    EXPECT_EQ(user.nickname, QStringLiteral("小鹿"));
    EXPECT_EQ(user.profileVersion, 7);
    // A pending creator is not yet a creator for the user record, although its id and status are
    // still carried over.
    EXPECT_FALSE(user.creator);
    EXPECT_EQ(user.creatorId, QStringLiteral("9"));
    EXPECT_EQ(user.creatorStatus, QStringLiteral("pending"));
    EXPECT_EQ(user.authProviders, QStringList { QStringLiteral("weixin") });
    EXPECT_TRUE(user.capabilities.canCreateChatGroup);
    EXPECT_EQ(user.capabilities.restrictedCapabilities, QStringList { QStringLiteral("chat") });
}

} // namespace
