/*
 * Drives the post media repository against a fake server, and the media decoders on hand-built
 * JSON. postMediaItem yields one valid item, and tests override or remove fields in it to reach a
 * rule. The repository tests register an answer, run the task to its end and then look at the
 * recorded request, the decoded sets or the failure. The decoder tests call the static functions
 * directly, where a refusal is a JsonFormatError; through the repository it surfaces as an
 * ApiException.
 */
#include "api/client/api_exception.h"
#include "api/client/network_client_fixture.h"
#include "api/media/network_post_media_repository.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Merges fields over a valid item. A discarded value removes its key, whereas a JSON null would be
// stored as a present null, so a case can tell a missing field from a null one.
Json postMediaItem(Json fields)
{
    // The defaults agree with each other: one image, a total of 1 and complete set to true. A case
    // with three images therefore has to set image_total too.
    Json item = { { "post_id", 12 }, { "state", "available" }, { "image_total", 1 }, { "complete", true },
        { "images", Json::array({ { { "asset_id", "a1" }, { "url", "https://cdn.example/a1.png" } } }) } };
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.value().is_discarded())
            item.erase(it.key());
        else
            item[it.key()] = it.value();
    }
    return item;
}

Json threeImages()
{
    return Json::array({ { { "asset_id", "a" } }, { { "asset_id", "b" } }, { { "asset_id", "c" } } });
}

TEST(PostMediaRepositoryTest, TheBatchReadAsksForThePostsInOrderOnTheOrdinaryBase)
{
    NetworkClientFixture f;
    // Of the three posts asked for, the answer holds 56 and then 12, the first with its id as
    // text. The id is read from either form, the answer's order is kept, and 34 is left out
    // without a failure.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/post-media"),
        FakeResponse::envelope(Json { { "items",
            Json::array({ postMediaItem({ { "post_id", "56" } }), postMediaItem({ { "post_id", 12 } }) }) } }));
    NetworkPostMediaRepository repository(f.client());
    const QList<PostMediaSet> sets = runTask(repository.fetch({ 12, 34, 56 }));
    // Three ids must travel in one request. ASSERT stops the test here because front() on an empty
    // list is undefined.
    ASSERT_EQ(f.server.requests().size(), 1);
    const RecordedRequest &request = f.server.requests().front();
    EXPECT_EQ(request.method, QStringLiteral("GET"));
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/post-media"));
    ASSERT_EQ(request.query.size(), 1);
    EXPECT_EQ(request.query.front().first, QStringLiteral("post_ids"));
    EXPECT_EQ(request.query.front().second, QStringLiteral("12,34,56"));
    EXPECT_FALSE(request.queryValue(QStringLiteral("comment_presentation")));
    ASSERT_EQ(sets.size(), 2);
    EXPECT_EQ(sets[0].postId, 56);
    EXPECT_EQ(sets[1].postId, 12);
    EXPECT_EQ(sets[1].images.front().displayUrl(), QStringLiteral("https://cdn.example/a1.png"));
}

TEST(PostMediaRepositoryTest, FailuresComeAsTheClientsApiException)
{
    NetworkClientFixture f;
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/post-media"),
        FakeResponse::json(404, Json { { "code", 404 }, { "message", "not found" } }));
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/posts/7"),
        FakeResponse::envelope(Json { { "items", "not an array" } }));
    NetworkPostMediaRepository repository(f.client());
    try {
        (void)runTask(repository.fetch({ 7 }));
        // Reached only when the fetch returns. ADD_FAILURE records the miss without throwing, so
        // the handler below cannot swallow it.
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.statusCode(), 404);
    }
    // The same route gets a new answer for the second fetch. It is a proper envelope, so the
    // failure comes from decoding the unknown state and is told by its type, not by a status code.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/post-media"),
        FakeResponse::envelope(Json { { "items", Json::array({ postMediaItem({ { "state", "gone" } }) }) } }));
    try {
        (void)runTask(repository.fetch({ 7 }));
        ADD_FAILURE() << "no failure";
    } catch (const ApiException &error) {
        EXPECT_EQ(error.type(), ApiExceptionType::invalidResponse);
    }
}

TEST(PostMediaRepositoryTest, TheSinglePostReadCountsItsAssets)
{
    NetworkClientFixture f;
    // asset_count is text and says 3 while one asset is listed. It is parsed to 3 and, being above
    // 1, leaves the set incomplete.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/posts/7"),
        FakeResponse::envelope(Json { { "id", 7 }, { "asset_count", "3" },
            { "assets", Json::array({ { { "asset_id", "x" }, { "url", "https://cdn.example/x.png" } } }) } }));
    NetworkPostMediaRepository repository(f.client());
    const PostMediaSet set = runTask(repository.fetchDetail(7));
    const RecordedRequest &request = f.server.requests().front();
    EXPECT_EQ(request.path, QStringLiteral("/api/v1/posts/7"));
    EXPECT_TRUE(request.query.isEmpty());
    EXPECT_EQ(set.postId, 7);
    EXPECT_TRUE(set.available);
    EXPECT_EQ(set.imageTotal, 3);
    EXPECT_FALSE(set.complete);
    ASSERT_EQ(set.images.size(), 1);
    EXPECT_EQ(set.images.front().downloadUrl, QStringLiteral("https://cdn.example/x.png"));

    // Without asset_count the total is the length of assets, here 2, which makes the set complete.
    // The post id 8 comes from the argument, as the JSON has none.
    const PostMediaSet counted = PostMediaSet::fromPostDetailJson(
        8, Json { { "assets", Json::array({ { { "asset_id", "x" } }, { { "asset_id", "y" } } }) } });
    EXPECT_EQ(counted.imageTotal, 2);
    EXPECT_TRUE(counted.complete);
    EXPECT_THROW((void)PostMediaSet::fromPostDetailJson(
                     8, Json { { "assets", Json::array({ { { "asset_id", "x" } }, { { "asset_id", "x" } } }) } }),
        JsonFormatError);
}

TEST(PostMediaSetTest, DecodingChecksStateIdentitiesAndCounts)
{
    const Json discard = Json(Json::value_t::discarded);
    struct Case {
        const char *name;
        Json fields;
        const char *error; // nullptr: accepted
    };
    // With three images, a total of 2 is refused even when complete is false; a total of 4 is
    // refused while complete is true and accepted once it is false. The number 3 and the text "3"
    // count as the same asset id, because ids are held as text. An unavailable post needs neither
    // images nor a total.
    const std::vector<Case> cases = {
        { "unknown state", { { "state", "hidden" } }, "未知图片状态" },
        { "empty asset id", { { "images", Json::array({ { { "asset_id", "" } } }) } }, "图片身份无效" },
        { "no asset id", { { "images", Json::array({ { { "url", "https://x/a" } } }) } }, "图片身份无效" },
        { "repeated asset id",
            { { "image_total", 2 }, { "images", Json::array({ { { "asset_id", 3 } }, { { "asset_id", "3" } } }) } },
            "图片身份无效" },
        { "total below images", { { "image_total", 2 }, { "complete", false }, { "images", threeImages() } },
            "图片数量无效" },
        { "complete with a larger total", { { "image_total", 4 }, { "images", threeImages() } }, "图片数量无效" },
        { "available without total", { { "image_total", discard } }, "图片数量无效" },
        { "incomplete with a larger total", { { "image_total", 4 }, { "complete", false }, { "images", threeImages() } },
            nullptr },
        { "post id not a number", { { "post_id", "x" } }, "post_id is not an integer" },
        { "unavailable without images or total",
            { { "state", "unavailable" }, { "images", discard }, { "image_total", discard } }, nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Json item = postMediaItem(c.fields);
        if (!c.error) {
            EXPECT_NO_THROW((void)PostMediaSet::fromJson(item));
            continue;
        }
        try {
            (void)PostMediaSet::fromJson(item);
            ADD_FAILURE() << "accepted";
        } catch (const JsonFormatError &error) {
            // STREQ compares the characters; EQ on two const char pointers would compare
            // addresses.
            EXPECT_STREQ(error.what(), c.error);
        }
    }

    const PostMediaSet unavailable
        = PostMediaSet::fromJson(postMediaItem({ { "state", "unavailable" }, { "images", discard },
            { "image_total", discard } }));
    EXPECT_FALSE(unavailable.available);
    EXPECT_TRUE(unavailable.images.isEmpty());
    // A missing total stays empty instead of turning into 0.
    EXPECT_FALSE(unavailable.imageTotal);
    const PostMediaSet incomplete
        = PostMediaSet::fromJson(postMediaItem({ { "image_total", 4 }, { "complete", false }, { "images", threeImages() } }));
    EXPECT_FALSE(incomplete.complete);
    EXPECT_EQ(incomplete.imageTotal, 4);
    // Only JSON true is complete.
    EXPECT_FALSE(PostMediaSet::fromJson(postMediaItem({ { "complete", "true" } })).complete);
    // The one image still matches its total of 1, so the false comes from the flag's type and not
    // from the counts.
    EXPECT_FALSE(PostMediaSet::fromJson(postMediaItem({ { "complete", 1 } })).complete);
}

TEST(PostMediaTest, AddressesTakeTheFirstNonBlankCandidateTrimmed)
{
    // The blank thumbnail_url is skipped, and display_url, with its outer blanks cut, fills the
    // thumbnail. The numeric asset id becomes the text 42.
    const PostMedia spaced = PostMedia::fromJson(
        Json { { "asset_id", 42 }, { "thumbnail_url", "  " }, { "display_url", "  https://cdn.example/d.png " } });
    EXPECT_EQ(spaced.assetId, QStringLiteral("42"));
    EXPECT_EQ(spaced.thumbnailUrl, QStringLiteral("https://cdn.example/d.png"));
    EXPECT_EQ(spaced.displayUrl(), QStringLiteral("https://cdn.example/d.png"));

    const PostMedia urlOnly = PostMedia::fromJson(Json { { "asset_id", "a" }, { "url", "https://cdn.example/u.png" } });
    // url serves preview, download and display but not the thumbnail, which stays empty.
    EXPECT_EQ(urlOnly.thumbnailUrl, QString());
    EXPECT_EQ(urlOnly.previewUrl, QStringLiteral("https://cdn.example/u.png"));
    EXPECT_EQ(urlOnly.downloadUrl, QStringLiteral("https://cdn.example/u.png"));
    EXPECT_EQ(urlOnly.displayUrl(), QStringLiteral("https://cdn.example/u.png"));
    EXPECT_EQ(urlOnly.previewDisplayUrl(), QStringLiteral("https://cdn.example/u.png"));

    const PostMedia thumbOnly = PostMedia::fromJson(Json { { "asset_id", "t" }, { "thumbnail_url", "https://t/x" } });
    EXPECT_EQ(thumbOnly.previewDisplayUrl(), QStringLiteral("https://t/x"));
}

} // namespace
