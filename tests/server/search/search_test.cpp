/*
 * Searches by keyword through the harness and checks which groups of results each scope fills, how
 * the cursor leads to the next page, and how hot keywords are ordered. Keywords are written
 * percent-encoded, as they go straight into the address.
 */
#include "support/platform_harness.h"

#include <gtest/gtest.h>

using servertest::Answer;
using servertest::PlatformHarness;

namespace {

class SearchTest : public ::testing::Test {
protected:
    // The query is appended as it stands, so callers encode it themselves. Success is expected
    // here, which is why the search with an unknown scope calls the harness directly.
    Json search(const QString &query)
    {
        const Answer answer = harness.call("GET", QStringLiteral("/api/v1/search/results?") + query, nullptr, xiaoyu);
        EXPECT_EQ(answer.code(), 0) << answer.body.constData();
        return answer.data();
    }

    PlatformHarness harness;
    const QString xiaoyu = harness.tokenFor(10001);
};

TEST_F(SearchTest, EachScopeAnswersItsPagesAndTheCursorGoesOnWithTheShownOne)
{
    // %E7%8C%AB is 猫 in UTF-8. Scope "all" fills creators and contents but leaves communities
    // null, which differs from an empty list: that group was not searched for.
    const Json all = search(QStringLiteral("keyword=%E7%8C%AB&scope=all"));
    EXPECT_EQ(all["scope"], "all");
    EXPECT_FALSE(all["creators"]["items"].empty());
    EXPECT_FALSE(all["contents"]["items"].empty());
    EXPECT_TRUE(all["communities"].is_null());

    const Json communities = search(QStringLiteral("keyword=%E7%8C%AB&scope=communities"));
    ASSERT_FALSE(communities["communities"]["items"].empty());
    EXPECT_EQ(communities["communities"]["items"][0]["name"], "猫咪星球");
    EXPECT_TRUE(communities["contents"].is_null());

    // "的" is in most posts: the contents page goes on with its cursor and repeats nothing.
    const Json first = search(QStringLiteral("keyword=%E7%9A%84&scope=content"));
    ASSERT_TRUE(first["contents"]["has_more"].get<bool>());
    const std::string cursor = first["contents"]["next_cursor"].get<std::string>();
    // The cursor is passed back just as it came, with the same keyword and scope as the first
    // page.
    const Json second = search(QStringLiteral("keyword=%E7%9A%84&scope=content&cursor=") + QString::fromStdString(cursor));
    EXPECT_NE(second["contents"]["items"][0]["id"], first["contents"]["items"][0]["id"]);

    // "%" is a character like any other.
    EXPECT_TRUE(search(QStringLiteral("keyword=%25&scope=creators"))["creators"]["items"].empty());
    EXPECT_EQ(harness.call("GET", QStringLiteral("/api/v1/search/results?keyword=a&scope=people"), nullptr, xiaoyu).status, 400);
}

TEST_F(SearchTest, HotKeywordsComeInTheirOrder)
{
    const Json data = harness.call("GET", QStringLiteral("/api/v1/search/hot_keywords"), nullptr, xiaoyu).data();
    ASSERT_TRUE(data["keywords"].is_array());
    EXPECT_EQ(data["keywords"][0], "猫");
}

} // namespace
