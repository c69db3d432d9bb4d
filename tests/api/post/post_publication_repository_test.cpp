/*
 * Checks the two steps of publishing a post with prepared images, and the watermark policy that
 * goes with them. The first tests decode JSON directly and expect JsonFormatError for malformed
 * members. The fixture tests send real requests through a client to a fake server, where the same
 * malformed data has to surface as an ApiException of type invalidResponse. Request bodies are
 * compared as bytes, so both the members and their order count.
 */
#include "api/client/network_client_fixture.h"
#include "api/feed/feed_post.h"
#include "api/post/network_post_publication_repository.h"
#include "support/run_task.h"
#include "utils/json_format_error.h"
#include "utils/json_read.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

Json watermarkPolicyJson()
{
    return Json { { "eligible", true }, { "available", true }, { "enabled", true },
        { "scopes", Json::array({ "creator", "personal" }) }, { "watermark_text", "@小鹿" }, { "token", "tok-1" },
        { "version", 4.0 } };
}

// The id is a Json rather than a string so that tests can also pass a number or text that the
// decoder must refuse.
Json preparedJson(Json id = "pub-1")
{
    return Json { { "id", std::move(id) }, { "state", "ready" },
        { "image_urls", Json::array({ "https://cdn.example/p/1.jpg", "https://cdn.example/p/2.jpg" }) },
        { "post_id", nullptr } };
}

// Returns the failure so that its type, code and message can be checked outside a try block. An
// action that succeeds yields type unknown, which makes the caller's expectation fail; exceptions
// of other types pass through.
ApiException apiFailureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const ApiException &error) {
        return error;
    }
    return ApiException(ApiExceptionType::unknown, QStringLiteral("no ApiException"));
}

// The order of the members matters: the repository is built from the fixture's client, so the
// fixture has to be constructed first and destroyed last.
class PostPublicationRepositoryTest : public ::testing::Test {
protected:
    NetworkClientFixture f;
    NetworkPostPublicationRepository repository { f.client() };

    // Needs at least one recorded request, so call it only after a repository call that reached
    // the server.
    const RecordedRequest &last() const { return f.server.requests().last(); }
};

TEST(PostWatermarkPolicyTest, DecodesStrictlyAndAppliesOnlyToListedScopesWhenEligibleAndOn)
{
    const PostWatermarkPolicy policy = PostWatermarkPolicy::fromJson(watermarkPolicyJson());
    EXPECT_EQ(policy.version, 4);
    EXPECT_EQ(policy.scopes, (QStringList { "creator", "personal" }));
    EXPECT_TRUE(policy.applies(QStringLiteral("creator")));
    EXPECT_FALSE(policy.applies(QStringLiteral("community")));

    // Flags that merely look true, the text "true" and the number 1, decode without an error but
    // count as off. An empty scope list likewise applies to nothing, even with all flags on.
    Json textFlag = watermarkPolicyJson();
    textFlag["eligible"] = "true";
    Json numberFlag = watermarkPolicyJson();
    numberFlag["eligible"] = 1;
    Json noScopes = watermarkPolicyJson();
    noScopes["scopes"] = Json::array();
    for (const Json &json : { textFlag, numberFlag, noScopes }) {
        const PostWatermarkPolicy decoded = PostWatermarkPolicy::fromJson(json);
        for (const char *scope : { "creator", "personal", "community" })
            EXPECT_FALSE(decoded.applies(QString::fromLatin1(scope))) << json.dump();
    }
    // The fraction is cut off, not rounded: 3.9 becomes 3.
    Json truncated = watermarkPolicyJson();
    truncated["version"] = 3.9;
    EXPECT_EQ(PostWatermarkPolicy::fromJson(truncated).version, 3);

    // Each row changes one member of a valid policy. A null here means that the member is removed,
    // not sent as null, so "scopes missing" tests an absent key.
    const std::vector<std::pair<const char *, Json>> broken = {
        { "scopes missing", Json { { "scopes", nullptr } } },
        { "scopes not a list", Json { { "scopes", "creator" } } },
        { "scope not text", Json { { "scopes", Json::array({ 1 }) } } },
        { "version as text", Json { { "version", "4" } } },
        { "token missing", Json { { "token", nullptr } } },
        { "text not text", Json { { "watermark_text", 5 } } },
    };
    for (const auto &[name, change] : broken) {
        Json json = watermarkPolicyJson();
        for (auto field = change.begin(); field != change.end(); ++field) {
            if (field.value().is_null())
                json.erase(field.key());
            else
                json[field.key()] = field.value();
        }
        EXPECT_THROW((void)PostWatermarkPolicy::fromJson(json), JsonFormatError) << name;
    }
}

TEST(PreparedPostImagesTest, PostIdIsADecimalAndTheIdMustFitAHeader)
{
    // Whole numbers and decimal text give an id, so "901" becomes 901. A fraction such as 12.5 or
    // a word gives no id instead of failing the whole answer.
    const std::vector<std::pair<Json, std::optional<qint64>>> postIds
        = { { 42, 42 }, { "901", 901 }, { nullptr, std::nullopt }, { 12.5, std::nullopt }, { "word", std::nullopt } };
    for (const auto &[value, expected] : postIds) {
        Json json = preparedJson();
        json["post_id"] = value;
        EXPECT_EQ(PreparedPostImages::fromJson(json).postId, expected) << value.dump();
    }
    Json missing = preparedJson();
    missing.erase("post_id");
    EXPECT_EQ(PreparedPostImages::fromJson(missing).postId, std::nullopt);
    // A slash and a space are allowed in an id; the path encodes them and the header takes them as
    // they are.
    EXPECT_EQ(PreparedPostImages::fromJson(preparedJson("a/b c")).id, QStringLiteral("a/b c"));

    // The id is later sent as a header value, so line breaks, a zero byte, a tab, empty text and
    // non-ASCII text are refused, as is a number. The explicit length 5 keeps the zero byte;
    // without it the string would end at "pub", which is a valid id.
    for (const Json &id : { Json("pub\r\nX-Evil: 1"), Json("pub\n"), Json(std::string("pub\0x", 5)), Json("pub\t "),
             Json(""), Json("发布"), Json(7) })
        EXPECT_THROW((void)PreparedPostImages::fromJson(preparedJson(id)), JsonFormatError) << id.dump();
    // One entry that is not text refuses the whole list; the valid address before it is not kept.
    Json badUrl = preparedJson();
    badUrl["image_urls"] = Json::array({ "https://cdn.example/1.jpg", 2 });
    EXPECT_THROW((void)PreparedPostImages::fromJson(badUrl), JsonFormatError);
}

TEST_F(PostPublicationRepositoryTest, WatermarkReadAndSaveSendTheVersionAsIfMatch)
{
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::envelope(watermarkPolicyJson()));
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::envelope(watermarkPolicyJson()));
    const PostWatermarkPolicy policy = runTask(repository.readPolicy());
    EXPECT_EQ(last().method, QStringLiteral("GET"));
    EXPECT_TRUE(last().rawQuery.isEmpty());

    (void)runTask(repository.savePolicy(policy, false, { QStringLiteral("creator"), QStringLiteral("community") }));
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/me/post-watermark"));
    // The version comes from the policy passed in, 4 here, and is sent in double quotes, the form
    // HTTP gives an entity tag.
    EXPECT_EQ(last().header("If-Match"), QByteArray("\"4\""));
    EXPECT_EQ(last().body, QByteArray(R"({"enabled":false,"scopes":["creator","community"]})"));

    // Registering the same method and path again replaces the earlier answer. The stale version is
    // reported by the code in the body, and the caller can tell it from other business failures by
    // 40904.
    f.server.on(QStringLiteral("PUT"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::json(200, Json { { "code", 40904 }, { "message", "版本已变化" }, { "data", nullptr } }));
    const ApiException stale = apiFailureOf([&] { (void)runTask(repository.savePolicy(policy, true, {})); });
    EXPECT_EQ(stale.type(), ApiExceptionType::business);
    EXPECT_EQ(stale.code(), 40904);

    // Only one member is present, so decoding fails for want of the scopes and the client reports
    // that as an invalid response.
    f.server.on(QStringLiteral("GET"), QStringLiteral("/api/v2/me/post-watermark"),
        FakeResponse::envelope(Json { { "eligible", true } }));
    EXPECT_EQ(apiFailureOf([&] { (void)runTask(repository.readPolicy()); }).type(), ApiExceptionType::invalidResponse);
}

TEST_F(PostPublicationRepositoryTest, PrepareSendsItsKeyAndKeysInOrderAndLeavesOutAMissingCommunity)
{
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-publications/prepare"),
        FakeResponse::envelope(preparedJson()));
    // The source ids are given as s2, s1 to show that the repository keeps the caller's order and
    // does not sort them.
    const PreparedPostImages prepared = runTask(repository.prepare(std::nullopt, QStringLiteral("key-1"),
        QStringLiteral("tok-1"), QStringLiteral("personal"), { QStringLiteral("s2"), QStringLiteral("s1") }));
    EXPECT_EQ(prepared.imageUrls.size(), 2);
    EXPECT_EQ(last().header("Idempotency-Key"), QByteArray("key-1"));
    EXPECT_EQ(last().body, QByteArray(R"({"post_type":"personal","policy_token":"tok-1","source_ids":["s2","s1"]})"));

    (void)runTask(repository.prepare(
        9, QStringLiteral("key-2"), QStringLiteral("tok-1"), QStringLiteral("community"), { QStringLiteral("s1") }));
    // With a community the member community_id appears between post_type and policy_token; without
    // one the key is left out rather than sent as null.
    EXPECT_EQ(last().body,
        QByteArray(R"({"post_type":"community","community_id":9,"policy_token":"tok-1","source_ids":["s1"]})"));

    // The request itself succeeds here. The prepared id in the answer holds a line break, so it is
    // refused on arrival, before it could be used as the key of a publish call.
    f.server.on(QStringLiteral("POST"), QStringLiteral("/api/v2/post-publications/prepare"),
        FakeResponse::envelope(preparedJson("pub\r\nInjected: yes")));
    EXPECT_EQ(apiFailureOf([&] {
        (void)runTask(
            repository.prepare(std::nullopt, QStringLiteral("key-3"), QString(), QStringLiteral("creator"), {}));
    }).type(),
        ApiExceptionType::invalidResponse);
}

TEST_F(PostPublicationRepositoryTest, StatusAndPublishEncodeTheIdInThePathAndSendItUnchangedAsTheKey)
{
    // The slash and the space make the encoding visible: in the path they become %2F and %20, so
    // the id stays a single segment.
    const QString id = QStringLiteral("pub/1 a");
    f.server.onPrefix(QStringLiteral("GET"), QStringLiteral("/api/v2/post-publications/"),
        always(FakeResponse::envelope(preparedJson(JsonRead::toStd(id)))));
    f.server.onPrefix(QStringLiteral("POST"), QStringLiteral("/api/v2/post-publications/"),
        always(FakeResponse::envelope(Json { { "id", 901 }, { "content", "你好" } })));

    EXPECT_EQ(runTask(repository.status(id)).id, id);
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/post-publications/pub%2F1%20a"));

    // The members are added in an order that is not alphabetical, and the body expected below has
    // the same order, so publish must pass the caller's JSON on unchanged.
    Json body = Json::object();
    body["content"] = "你好";
    body["topic_ids"] = Json::array({ 3 });
    body["show_location"] = false;
    const FeedPost post = runTask(repository.publish(id, body));
    EXPECT_EQ(post.id, 901);
    EXPECT_EQ(last().method, QStringLiteral("POST"));
    EXPECT_EQ(last().path, QStringLiteral("/api/v2/post-publications/pub%2F1%20a/publish"));
    // The header carries the raw id, not the encoded form used in the path.
    EXPECT_EQ(last().header("Idempotency-Key"), QByteArray("pub/1 a"));
    EXPECT_EQ(last().body, QByteArray(R"({"content":"你好","topic_ids":[3],"show_location":false})"));

    // Taken before the loop so that the count afterwards shows whether a refused id caused a
    // request.
    const int sent = int(f.server.requests().size());
    for (const QString &bad : { QStringLiteral("pub\r\nInjected: yes"), QStringLiteral(""), QStringLiteral("发布") }) {
        const ApiException refused = apiFailureOf([&] { (void)runTask(repository.publish(bad, body)); });
        EXPECT_EQ(refused.type(), ApiExceptionType::invalidResponse);
        EXPECT_EQ(refused.message(), QStringLiteral("服务器返回数据格式异常"));
    }
    EXPECT_EQ(f.server.requests().size(), sent) << "a refused id sends nothing";
}

} // namespace
