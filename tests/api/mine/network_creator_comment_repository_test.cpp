/*
 * Checks how managed comments, posts and communities are decoded, which addresses their lists are
 * read from, and how an item is removed. The decoding tests call fromJson directly and expect
 * JsonFormatError, while the repository tests go through a fake server, where the same kind of bad
 * record surfaces as ApiException. ManagedRepositories wires the comment and post repositories to
 * one shared client, so the requests of both land in one recorded list. Each repository test
 * registers its answers first, runs a call and then looks at the last recorded request.
 */
#include "api/mine/network_creator_comment_repository.h"

#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/community/network_community_moderation_repository.h"
#include "api/mine/managed_comment.h"
#include "api/mine/managed_community.h"
#include "api/mine/network_creator_post_repository.h"
#include "api/post/network_content_owner_repository.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

const QString kManagedCommentsV2 = QStringLiteral("/api/v2/me/community-comment-management");
const QString kManagedCommentsV1 = QStringLiteral("/api/v1/me/community-comment-management");
const QString kManagedPostsV2 = QStringLiteral("/api/v2/me/community-post-management");
const QString kManagedCommunities = QStringLiteral("/api/v1/me/community-comment-management/communities");

// Builds a record that decodes without error, so a test can spoil a single key and know that this
// key caused the failure. The post id is 31 and the community id 201 in each record, and the
// expected paths below rely on the latter.
Json managedItem(qint64 id, const char *type = "comment")
{
    return Json { { "target_type", type }, { "id", id }, { "post_id", 31 }, { "community_id", 201 }, { "user_id", 10002 },
        { "author_name", "陈一舟" }, { "status", "published" }, { "created_at", "2026-05-01T10:00:00+08:00" } };
}

// Members are initialised in the order they are declared: the client comes from net, and the owner
// and moderation repositories are built on the client. Moving one above what it uses would hand it
// an object not yet built.
struct ManagedRepositories {
    NetworkClientFixture net;
    std::shared_ptr<NetworkClient> client = net.client();
    std::shared_ptr<ContentOwnerRepository> owner = std::make_shared<NetworkContentOwnerRepository>(client);
    std::shared_ptr<CommunityModerationRepository> moderation
        = std::make_shared<NetworkCommunityModerationRepository>(client);

    // The two switches choose the way a removal takes: a hold with both on, direct moderation with
    // both off, and a refusal when the content policy is on but the moderation repository is null.
    // The first also picks the version of the list address.
    NetworkCreatorCommentRepository comments(bool contentPolicy = true, bool withModeration = true)
    {
        return NetworkCreatorCommentRepository(client, owner, withModeration ? moderation : nullptr, contentPolicy);
    }
    NetworkCreatorPostRepository posts() { return NetworkCreatorPostRepository(client, owner, moderation); }
};

TEST(ManagedCommentTest, DecodesTextFormsWithDefaultsAndRefusesRecordsWithoutTheirIds)
{
    // Only the three required ids are given, two of them as text and one with a leading blank, and
    // the record still decodes. A missing type counts as a comment, the names and the title fall
    // back to fixed texts, and the optional fields stay unset.
    const ManagedComment bare = ManagedComment::fromJson(Json { { "id", "7" }, { "post_id", 31 }, { "community_id", " 201" } });
    EXPECT_EQ(bare.targetType, QStringLiteral("comment"));
    EXPECT_FALSE(bare.isPost());
    EXPECT_EQ(bare.id, 7);
    EXPECT_EQ(bare.authorName, QStringLiteral("CoBo 用户"));
    EXPECT_EQ(bare.communityName, QStringLiteral("社区"));
    EXPECT_EQ(bare.postTitle, QStringLiteral("来源帖子"));
    EXPECT_EQ(bare.actorName, QStringLiteral("管理员"));
    EXPECT_FALSE(bare.userId);
    EXPECT_FALSE(bare.content);
    EXPECT_FALSE(bare.deleted);
    EXPECT_FALSE(bare.createdAt);

    // Values of the wrong form in optional fields do not refuse the record: the number 42 becomes
    // the text "42", while a user id of letters and an unreadable time are left unset. The item
    // still counts as deleted although its deletion time could not be read.
    Json full = managedItem(8, "post");
    full["status"] = "deleted";
    full["content"] = 42;
    full["user_id"] = "abc";
    full["deleted_at"] = "yesterday";
    const ManagedComment post = ManagedComment::fromJson(full);
    EXPECT_TRUE(post.isPost());
    EXPECT_TRUE(post.deleted);
    EXPECT_EQ(post.content, QStringLiteral("42"));
    EXPECT_FALSE(post.userId);
    EXPECT_TRUE(post.createdAt);
    EXPECT_FALSE(post.deletedAt);

    // The required ids get no such leniency. Each one is tried as text that is no number, as a
    // fraction and as a missing key, starting from a fresh record so that the other two stay
    // valid.
    for (const char *key : { "id", "post_id", "community_id" }) {
        SCOPED_TRACE(key);
        Json broken = managedItem(9);
        broken[key] = "x9";
        EXPECT_THROW((void)ManagedComment::fromJson(broken), JsonFormatError);
        broken[key] = 9.5;
        EXPECT_THROW((void)ManagedComment::fromJson(broken), JsonFormatError);
        broken.erase(key);
        EXPECT_THROW((void)ManagedComment::fromJson(broken), JsonFormatError);
    }
    EXPECT_THROW((void)ManagedCommunity::fromJson(Json { { "name", "山野摄影社" } }), JsonFormatError);
    // A community follows the same pattern: its id may be text, and a numeric name is turned into
    // text, but without an id it is refused.
    EXPECT_EQ(ManagedCommunity::fromJson(Json { { "id", "201" }, { "name", 5 } }), (ManagedCommunity { 201, QStringLiteral("5") }));
}

// The comments are read from version 2 with the switch on and from version 1 without it, the posts always from
// version 2, the communities from version 1; the query names only what was given.
TEST(NetworkCreatorCommentRepositoryTest, ReadsEachListFromItsAddressWithTheGivenFilters)
{
    ManagedRepositories r;
    const Json page { { "items", Json::array({ managedItem(1) }) }, { "next_cursor", "c2" }, { "has_more", true } };
    // The three addresses give the same page, so the result cannot tell which one was read; only
    // the recorded path can.
    for (const QString &path : { kManagedCommentsV2, kManagedCommentsV1, kManagedPostsV2 })
        r.net.server.on(QStringLiteral("GET"), path, FakeResponse::envelope(page));
    r.net.server.on(QStringLiteral("GET"), kManagedCommunities,
        FakeResponse::envelope(Json { { "items", Json::array({ Json { { "id", 201 }, { "name", "山野摄影社" } } }) } }));

    NetworkCreatorCommentRepository comments = r.comments();
    // The arguments are community, creator, cursor and status. The second fetch shows the mapping:
    // 201 arrives as community_id, 10004 as creator_id and c2 as cursor.
    const CursorPage<ManagedComment> first
        = runTask(comments.fetch(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("all")));
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.nextCursor, QStringLiteral("c2"));
    EXPECT_TRUE(first.hasMore);
    // This is a copy of the last request, so it has to be taken again after each call.
    RecordedRequest sent = r.net.server.requests().last();
    EXPECT_EQ(sent.path, kManagedCommentsV2);
    // Comparing the whole raw query proves that the three absent filters add no empty parameters.
    EXPECT_EQ(sent.rawQuery, QStringLiteral("status=all"));

    (void)runTask(r.comments(false).fetch(201, 10004, QStringLiteral("c2"), QStringLiteral("processed")));
    sent = r.net.server.requests().last();
    EXPECT_EQ(sent.path, kManagedCommentsV1);
    EXPECT_EQ(sent.queryValue(QStringLiteral("creator_id")), QStringLiteral("10004"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("community_id")), QStringLiteral("201"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("status")), QStringLiteral("processed"));
    EXPECT_EQ(sent.queryValue(QStringLiteral("cursor")), QStringLiteral("c2"));

    NetworkCreatorPostRepository posts = r.posts();
    (void)runTask(posts.fetch(std::nullopt, 10004, std::nullopt, QStringLiteral("all")));
    EXPECT_EQ(r.net.server.requests().last().path, kManagedPostsV2);
    // The communities are asked for through the post repository, yet the request goes to the
    // address under comment management.
    const CursorPage<ManagedCommunity> scope = runTask(posts.communities(10004, QStringLiteral("n1")));
    ASSERT_EQ(scope.items.size(), 1);
    EXPECT_EQ(scope.items.first().name, QStringLiteral("山野摄影社"));
    sent = r.net.server.requests().last();
    EXPECT_EQ(sent.path, kManagedCommunities);
    EXPECT_EQ(sent.rawQuery, QStringLiteral("creator_id=10004&cursor=n1"));

    // One record without its post fails the whole page.
    Json broken = managedItem(2);
    // The first record of the page is good, but it is not returned on its own: skipping the bad
    // one would hide an item from the user without a sign.
    broken.erase("post_id");
    r.net.server.on(QStringLiteral("GET"), kManagedPostsV2,
        FakeResponse::envelope(Json { { "items", Json::array({ managedItem(1), broken }) } }));
    EXPECT_THROW((void)runTask(posts.fetch(std::nullopt, std::nullopt, std::nullopt, QStringLiteral("all"))), ApiException);
}

// The author's own delete goes to the owner address without a key and never to a hold; every other reason holds
// the item with the caller's key; a repository without the switch and without moderation moderates directly.
TEST(NetworkCreatorCommentRepositoryTest, RemovesByTheAuthorsDeleteOrByAHoldWithTheKey)
{
    ManagedRepositories r;
    r.net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/comment/5"),
        FakeResponse::envelope(Json { { "deleted", true } }));
    r.net.server.on(QStringLiteral("DELETE"), QStringLiteral("/api/v2/me/content/post/6"),
        FakeResponse::envelope(Json { { "deleted", true } }));
    r.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/201/content-holds"),
        FakeResponse::envelope(Json { { "id", 1 } }));
    r.net.server.on(QStringLiteral("POST"), QStringLiteral("/api/v1/communities/201/comments/5/moderations"),
        FakeResponse::envelope(Json { { "id", 2 } }));
    // The id, the type and the community of these records supply the parts of the removal
    // addresses, so they must match the handlers above: comment 5 and post 6 in community 201.
    ManagedComment comment = ManagedComment::fromJson(managedItem(5));
    ManagedComment post = ManagedComment::fromJson(managedItem(6, "post"));

    NetworkCreatorCommentRepository comments = r.comments();
    // A key is passed here as well, but the author's delete must not send it.
    runTask(comments.remove(comment, QStringLiteral("author_delete"), std::nullopt, QStringLiteral("key-a")));
    RecordedRequest sent = r.net.server.requests().last();
    EXPECT_EQ(sent.method, QStringLiteral("DELETE"));
    EXPECT_EQ(sent.path, QStringLiteral("/api/v2/me/content/comment/5"));
    EXPECT_FALSE(sent.hasHeader("Idempotency-Key"));

    // The same comment with another reason takes the other way: the community id goes into the
    // path, and the item is named by type and id in the body.
    runTask(comments.remove(comment, QStringLiteral("spam"), QStringLiteral("广告"), QStringLiteral("key-b")));
    sent = r.net.server.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/api/v2/communities/201/content-holds"));
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-b"));
    ASSERT_TRUE(sent.json);
    EXPECT_EQ((*sent.json)["target_type"], "comment");
    EXPECT_EQ((*sent.json)["target_id"], 5);
    EXPECT_EQ((*sent.json)["reason_code"], "spam");
    EXPECT_EQ((*sent.json)["reason_note"], "广告");

    NetworkCreatorPostRepository posts = r.posts();
    // Posts follow the same two ways as comments, and only the type in the path or the body
    // differs.
    runTask(posts.remove(post, QStringLiteral("author_delete"), std::nullopt, QStringLiteral("key-c")));
    EXPECT_EQ(r.net.server.requests().last().path, QStringLiteral("/api/v2/me/content/post/6"));
    runTask(posts.remove(post, QStringLiteral("fraud"), std::nullopt, QStringLiteral("key-d")));
    sent = r.net.server.requests().last();
    EXPECT_EQ((*sent.json)["target_type"], "post");
    EXPECT_EQ((*sent.json)["reason_note"], nullptr);
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-d"));

    // With both switches off the comment id stands in the path, so the body needs no target. The
    // absent note is written as null and not left out.
    NetworkCreatorCommentRepository direct = r.comments(false, false);
    runTask(direct.remove(comment, QStringLiteral("spam"), std::nullopt, QStringLiteral("key-e")));
    sent = r.net.server.requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/api/v1/communities/201/comments/5/moderations"));
    EXPECT_EQ(sent.json->dump(), R"({"action":"delete","reason_code":"spam","reason_note":null})");
    EXPECT_EQ(sent.header("Idempotency-Key"), QByteArray("key-e"));

    // With the content policy on and no moderation repository there is nothing to place a hold
    // with, so the removal has to fail with a business error and its message for the user.
    NetworkCreatorCommentRepository refusing = r.comments(true, false);
    try {
        runTask(refusing.remove(comment, QStringLiteral("spam"), std::nullopt, QStringLiteral("key-f")));
        // Reached only if the call did not throw; without this line a silent success would pass
        // the test.
        ADD_FAILURE() << "removal without moderation succeeded";
    } catch (const ApiException &failure) {
        EXPECT_EQ(failure.type(), ApiExceptionType::business);
        EXPECT_EQ(failure.message(), QStringLiteral("当前服务暂不支持处理，请稍后重试"));
    }
    // The two holds are the spam comment and the fraud post. Neither the author's deletes nor the
    // refused removal may add a third.
    EXPECT_EQ(r.net.server.requestCount(QStringLiteral("POST"), QStringLiteral("/api/v2/communities/201/content-holds")), 2);
}

} // namespace
