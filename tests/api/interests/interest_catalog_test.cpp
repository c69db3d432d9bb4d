/*
 * Tests the decoding of the interest catalog from JSON into categories with their options. The
 * outer level is strict: anything but an array of objects throws. Inside a category the decoder is
 * lenient and leaves out what has no usable id or name.
 */
#include "api/interests/interest_catalog_repository.h"

#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

TEST(InterestCatalogTest, DecodesInOrderAndDropsWhatCannotBeShown)
{
    // In "games" only 7 and "mobile" have both an id and a name. "empty" loses its single option
    // and goes with it, as do the categories whose interests are absent or not an array.
    const Json data = Json::parse(R"([
        {"code": "games", "name": "游戏", "interests": [
            {"id": 7, "name": "主机"}, "not an object", {"id": "", "name": "无 id"}, {"id": "pc", "name": null},
            {"id": "mobile", "name": "手游"}]},
        {"code": "empty", "name": "空", "interests": [{"id": "x"}]},
        {"code": "missing", "name": "缺少"},
        {"code": "wrong", "name": "错误", "interests": {"id": "a", "name": "b"}},
        {"code": 3, "interests": [{"id": 3.0, "name": "三"}]}
    ])");
    const QList<InterestCategory> categories = InterestCatalogRepository::decodeCategories(data);
    ASSERT_EQ(categories.size(), 2);
    EXPECT_EQ(categories[0].code, QStringLiteral("games"));
    EXPECT_EQ(categories[0].interests,
        (QList<InterestOption> { { QStringLiteral("7"), QStringLiteral("主机") }, { QStringLiteral("mobile"), QStringLiteral("手游") } }));
    EXPECT_EQ(categories[1].code, QStringLiteral("3"));
    EXPECT_EQ(categories[1].name, QString());
    // Numbers become text as written in JSON: 7 gives "7", while 3.0 keeps its decimal part.
    EXPECT_EQ(categories[1].interests.at(0).id, QStringLiteral("3.0"));
}

TEST(InterestCatalogTest, DataMustBeAnArrayOfObjects)
{
    EXPECT_THROW((void)InterestCatalogRepository::decodeCategories(Json::object()), JsonFormatError);
    EXPECT_THROW((void)InterestCatalogRepository::decodeCategories(Json::parse(R"([1])")), JsonFormatError);
}

} // namespace
