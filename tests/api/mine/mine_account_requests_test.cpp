/*
 * Runs the account, privacy and contact discovery repositories against a fake HTTP server and
 * checks both directions: the requests they send and the values they decode from the replies. Each
 * test builds its own NetworkClientFixture, registers an answer for a method and a path, creates a
 * repository on net.client() and runs the returned task to its end with runTask. It then compares
 * the result and the requests the server recorded, which stand in the order they were sent. An
 * answer has to be registered before the call that needs it, and an index into requests() counts
 * the earlier calls of the same test too.
 */
#include "api/client/network_client_fixture.h"
#include "api/im/network_contact_discovery_repository.h"
#include "api/mine/china_region_catalog.h"
#include "api/mine/mine_blocked_users_page.h"
#include "api/mine/mine_occupation_option.h"
#include "api/mine/network_mine_account_repository.h"
#include "api/mine/network_mine_privacy_repository.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kBlockedPath = QStringLiteral("/api/v1/me/blocked_users");

// Blanks are part of a password, so neither method may trim it: a single blank goes out as the old
// password, and " secret " keeps the blank on both sides.
TEST(MineAccountRequestsTest, PasswordAndCancellationSendTheirBodiesAsTyped)
{
    NetworkClientFixture net;
    net.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v1/me/password"), FakeResponse::envelope(nullptr));
    net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/me/account-cancellations"), FakeResponse::envelope(nullptr));
    NetworkMineAccountRepository repository(net.client());
    // The new password is the first argument and the old one the second, while the body names the
    // old one first. Both are plain strings, so swapping them would still compile.
    runTask(repository.changePassword(QStringLiteral("new pass 1"), QStringLiteral(" ")));
    runTask(repository.cancelAccount(QStringLiteral(" secret "), QStringLiteral("user_initiated"), QString()));
    runTask(repository.cancelAccount(QStringLiteral("secret"), QStringLiteral("user_initiated"), QStringLiteral("不再使用")));
    ASSERT_EQ(net.server.requests().size(), 3);
    // The body is compared as text, so the order of the keys counts as well as their values. A
    // Json type that sorted its keys would put new_password first and fail here.
    EXPECT_EQ(net.server.requests()[0].json->dump(),
        R"({"verification_method":"password","old_password":" ","new_password":"new pass 1"})");
    // A null note leaves reason_note out of the body instead of sending it as null.
    EXPECT_EQ(net.server.requests()[1].json->dump(),
        R"({"verification_method":"password","password":" secret ","reason_code":"user_initiated"})");
    EXPECT_EQ(net.server.requests()[2].json->dump(),
        R"({"verification_method":"password","password":"secret","reason_code":"user_initiated","reason_note":"不再使用"})");
}

TEST(MineAccountRequestsTest, BlockAndUnblockPutTheIdInOneSegmentWithAFreshKeyEachTime)
{
    NetworkClientFixture net;
    // The id has to stay one path segment: in a/../me?x 1 each slash becomes %2F, the question
    // mark %3F and the blank %20. Left raw, the slashes would split the path and the question mark
    // would begin a query, so the call would reach another address.
    const QString path = QStringLiteral("/api/v1/users/a%2F..%2Fme%3Fx%201/block");
    net.server.on(QStringLiteral("PUT"), path, FakeResponse::envelope(nullptr));
    net.server.on(QStringLiteral("DELETE"), path, FakeResponse::envelope(nullptr));
    NetworkMineAccountRepository repository(net.client());
    const QString id = QStringLiteral("a/../me?x 1");
    runTask(repository.blockUser(id, QStringLiteral("k1"), {}));
    runTask(repository.unblockUser(id, QStringLiteral("k2")));
    ASSERT_EQ(net.server.requests().size(), 2);
    // Blocking carries an empty JSON object and unblocking no body at all, although both use the
    // same path.
    EXPECT_EQ(net.server.requests()[0].json->dump(), "{}");
    EXPECT_EQ(net.server.requests()[0].header("Idempotency-Key"), QByteArray("k1"));
    EXPECT_EQ(net.server.requests()[1].method, QStringLiteral("DELETE"));
    EXPECT_TRUE(net.server.requests()[1].body.isEmpty());
    EXPECT_EQ(net.server.requests()[1].header("Idempotency-Key"), QByteArray("k2"));
}

TEST(MineAccountRequestsTest, BlockedUsersPagesSendTheCursorOnlyWhenThereIsOne)
{
    NetworkClientFixture net;
    // Of the three records the second has no blocked_user_id and is dropped, which leaves two. The
    // first lacks a nickname and gets the default one, and the numeric id 10 of the third is read
    // as text.
    net.server.on(QStringLiteral("GET"), kBlockedPath,
        FakeResponse::envelope(Json { { "items",
                                          Json::array({ Json { { "blocked_user_id", "9" } },
                                              Json { { "nickname", "无名" } },
                                              Json { { "blocked_user_id", 10 }, { "nickname", "小周" }, { "avatar_url", "https://a/1.png" } } }) },
            { "next_cursor", "c2" }, { "has_more", 1 } }));
    NetworkMineAccountRepository repository(net.client());
    // An absent cursor and a null string both mean the first page, so neither may add a cursor
    // parameter. With c1 the cursor comes before the limit, and the raw query is compared with
    // that order.
    const struct {
        std::optional<QString> cursor;
        const char *query;
    } cases[] = { { std::nullopt, "limit=50" }, { QString(), "limit=50" }, { QStringLiteral("c1"), "cursor=c1&limit=50" } };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.query);
        const MineBlockedUsersPage page = runTask(repository.fetchBlockedUsers(row.cursor, {}));
        EXPECT_EQ(net.server.requests().last().rawQuery, QByteArray(row.query));
        ASSERT_EQ(page.items.size(), 2);
        EXPECT_EQ(page.items[0].nickname, QStringLiteral("CoBo 用户"));
        EXPECT_EQ(page.items[1].blockedUserId, QStringLiteral("10"));
        EXPECT_FALSE(page.hasMore) << "the number 1 is no has-more flag";
        // The cursor is kept even though hasMore came out false; one field does not decide the
        // other.
        EXPECT_EQ(page.nextCursor, QStringLiteral("c2"));
    }
}

TEST(MineAccountRequestsTest, ProfileOptionsDecodeTheirCatalogues)
{
    NetworkClientFixture net;
    // An option needs both a code and a name: the entry with the blank name and the one without a
    // code are skipped, and only student remains.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/profile-options/occupations"),
        FakeResponse::envelope(Json::array({ Json { { "code", "student" }, { "name", "学生" } },
            Json { { "code", "ghost" }, { "name", "" } }, Json { { "name", "无代码" } } })));
    // The city has null for its children, which must decode to an empty list and not fail the
    // catalog.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/profile-options/china-regions"),
        FakeResponse::envelope(Json { { "version", "1" }, { "scope", "cn" },
            { "provinces",
                Json::array({ Json { { "code", "31" }, { "name", "上海市" },
                    { "children", Json::array({ Json { { "code", "3101" }, { "name", "上海市" }, { "children", nullptr } } }) } } }) } }));
    NetworkMineAccountRepository repository(net.client());
    const QList<MineOccupationOption> options = runTask(repository.fetchOccupationOptions());
    ASSERT_EQ(options.size(), 1);
    EXPECT_EQ(options[0], (MineOccupationOption { QStringLiteral("student"), QStringLiteral("学生") }));
    const ChinaRegionCatalog catalog = runTask(repository.fetchChinaRegions());
    ASSERT_EQ(catalog.provinces.size(), 1);
    EXPECT_EQ(catalog.provinces[0].children[0].code, QStringLiteral("3101"));
    EXPECT_TRUE(catalog.provinces[0].children[0].children.isEmpty());

    // Registering the same method and path again replaces the earlier answer, so the next read
    // gets this reply, which holds nothing but a scope.
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/profile-options/china-regions"),
        FakeResponse::envelope(Json { { "scope", "cn" } }));
    EXPECT_THROW((void)runTask(repository.fetchChinaRegions()), ApiException) << "a catalog without its version is refused";
}

TEST(MineAccountRequestsTest, PrivacyAndDiscoverySettingsReadAndWriteTheirShapes)
{
    NetworkClientFixture net;
    const QString privacy = QStringLiteral("/api/v1/me/privacy-settings");
    // A null visibility is read as public.
    net.server.on(QStringLiteral("GET"), privacy, FakeResponse::envelope(Json { { "post_visibility", nullptr } }));
    net.server.on(QStringLiteral("PUT"), privacy, FakeResponse::envelope(Json { { "post_visibility", "private" } }));
    NetworkMinePrivacyRepository settings(net.client());
    EXPECT_EQ(runTask(settings.fetchSettings()).postVisibility, QStringLiteral("public"));
    // The reply says private although friends was asked for, which shows that the result is taken
    // from the server's answer and not from the argument.
    EXPECT_EQ(runTask(settings.updatePostVisibility(QStringLiteral("friends"))).postVisibility, QStringLiteral("private"));
    EXPECT_EQ(net.server.requests().last().json->dump(), R"({"post_visibility":"friends"})");

    const QString discovery = QStringLiteral("/api/v1/me/contact-discovery-settings");
    net.server.on(QStringLiteral("POST"), discovery + QStringLiteral("/acknowledgements"),
        FakeResponse::envelope(Json { { "discoverable", true }, { "notice_acknowledged", true }, { "required_notice_version", 1 } }));
    NetworkContactDiscoveryRepository contacts(net.client());
    // Saving true posts to the acknowledgements address with notice version 1. The setting is
    // effective here because it is discoverable, acknowledged and requires that same version.
    EXPECT_TRUE(runTask(contacts.save(true)).effective());
    EXPECT_EQ(net.server.requests().last().json->dump(), R"({"discoverable":true,"notice_version":1})");
    // Only a discoverable flag of the wrong type refuses the reply. A required version of 2, or
    // the text "1", is still read but leaves the setting without effect. The effective column is
    // not looked at in a refused row.
    const struct {
        const char *name;
        Json data;
        bool refused;
        bool effective;
    } replies[] = {
        { "discoverable as text", Json { { "discoverable", "true" } }, true, false },
        { "newer notice", Json { { "discoverable", true }, { "notice_acknowledged", true }, { "required_notice_version", 2 } }, false, false },
        { "version as text", Json { { "discoverable", true }, { "notice_acknowledged", true }, { "required_notice_version", "1" } }, false, false },
    };
    for (const auto &reply : replies) {
        SCOPED_TRACE(reply.name);
        net.server.on(QStringLiteral("GET"), discovery, FakeResponse::envelope(reply.data));
        if (reply.refused) {
            EXPECT_THROW((void)runTask(contacts.fetch()), ApiException);
            continue;
        }
        EXPECT_EQ(runTask(contacts.fetch()).effective(), reply.effective);
    }
}

} // namespace
