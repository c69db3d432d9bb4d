/*
 * Checks the pure rules behind the profile, about, birthday and region pages with fixed input,
 * without server or container. The text rules are plain calls from input to output. The two
 * selection classes keep state: they start from a given value, and moving a higher wheel corrects
 * the ones below it. The latest birthday is passed in, so the results do not depend on the day the
 * tests run.
 */
#include "viewmodels/mine/about_view_model.h"
#include "viewmodels/mine/birthday_selection.h"
#include "viewmodels/mine/mine_profile_rules.h"
#include "viewmodels/mine/region_selection.h"

#include "api/mine/mine_profile_fields.h"

#include <gtest/gtest.h>

namespace {

TEST(MineProfileRulesTest, PasswordsNeedEightToSixtyFourUnitsWithAnAsciiLetterAndDigit)
{
    // The length limits are inclusive: "abcdefg1" has 8 units, 1 + 62 + 1 makes 64 and passes, 1 +
    // 63 + 1 makes 65 and fails. The Chinese and full-width rows are long enough but lack an ASCII
    // letter, so a Unicode-wide letter test would wrongly accept them. Spaces and punctuation are
    // allowed.
    const struct {
        QString text;
        bool valid;
    } cases[] = {
        { QStringLiteral("abcdefg1"), true },
        { QStringLiteral("a") + QString(62, u'x') + QStringLiteral("1"), true },
        { QStringLiteral("a") + QString(63, u'x') + QStringLiteral("1"), false },
        { QStringLiteral("abcdefgh"), false },
        { QStringLiteral("12345678"), false },
        { QStringLiteral("密码密码密码12"), false },
        { QStringLiteral("ａｂｃｄｅｆ１２"), false },
        { QStringLiteral("abc 12 !"), true },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(MineProfileRules::validPassword(row.text), row.valid);
    }
}

TEST(MineProfileRulesTest, PhonesAreMaskedOnTheirLastElevenDigits)
{
    // Separators and the country code drop out: "+86 138-0000-0001" has 13 digits, whose last
    // eleven are 13800000001, shown as 138, four stars and 0001. With fewer than eleven digits the
    // text is only trimmed, which also leaves an already masked number unchanged. Blank and
    // missing both give "--".
    const struct {
        std::optional<QString> phone;
        const char *shown;
    } cases[] = {
        { QStringLiteral("13800000001"), "138****0001" },
        { QStringLiteral("+86 138-0000-0001"), "138****0001" },
        { QStringLiteral("138****0001"), "138****0001" },
        { QStringLiteral("  "), "--" },
        { std::nullopt, "--" },
        { QStringLiteral(" 12-3456 "), "12-3456" },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(MineProfileRules::maskPhone(row.phone), QString::fromUtf8(row.shown));
    }
}

TEST(MineProfileRulesTest, CreatorLevelsTagsAndNames)
{
    // Case and surrounding blanks are ignored here, unlike in MinePageViewModel::levelLabel, and a
    // missing level is "not set" instead of level 1.
    for (const char *level : { "lv3", "LV3", " lv3 " })
        EXPECT_EQ(MineProfileRules::creatorLevelLabel(QString::fromLatin1(level)), QStringLiteral("Lv.3")) << level;
    for (const char *level : { "lv5", "lv0", "3", "" })
        EXPECT_EQ(MineProfileRules::creatorLevelLabel(QString::fromLatin1(level)), QStringLiteral("暂未设置")) << level;
    EXPECT_EQ(MineProfileRules::creatorLevelLabel(std::nullopt), QStringLiteral("暂未设置"));

    // Every interest gets the same id, so the result below shows that duplicates are found by
    // trimmed name: by id, the last tag would be lost too.
    const auto interest = [](const char *name) { return MineInterest { QStringLiteral("i"), QString::fromUtf8(name), {}, {}, {} }; };
    EXPECT_EQ(MineProfileRules::personalTags({ interest(" 摄影 "), interest("摄影"), interest(""), interest("旅行") }),
        QStringLiteral("摄影 | 旅行"));
    EXPECT_EQ(MineProfileRules::personalTags({ interest(" ") }), QStringLiteral("暂未设置"));
    // The year is padded to four digits.
    EXPECT_EQ(MineProfileRules::dateValue(QDate(987, 3, 3)), QStringLiteral("0987-03-03"));
    EXPECT_EQ(MineProfileRules::parseBirthday(QStringLiteral("2001-09-08T00:00:00Z")), QDate(2001, 9, 8));
    EXPECT_FALSE(MineProfileRules::parseBirthday(QStringLiteral("九月")));
    // Both slash and backslash separate folders, whatever platform the test runs on.
    EXPECT_EQ(MineProfileRules::baseFileName(QStringLiteral("/home/lin/图片/a.png")), QStringLiteral("a.png"));
    EXPECT_EQ(MineProfileRules::baseFileName(QStringLiteral("C:\\Users\\lin\\b.webp")), QStringLiteral("b.webp"));
    // Without a file name, the name is made from the MIME type, whose case does not matter.
    EXPECT_EQ(MineProfileRules::avatarFileName(QString(), QStringLiteral("IMAGE/WEBP")), QStringLiteral("avatar.webp"));
    EXPECT_EQ(MineProfileRules::imageMimeType(QStringLiteral("A.PNG")), QStringLiteral("image/png"));
    EXPECT_EQ(AboutViewModel::versionText(QStringLiteral("1.0.0"), QStringLiteral(" 12 ")), QStringLiteral("1.0.0 (12)"));
    EXPECT_EQ(AboutViewModel::versionText(QStringLiteral("1.0.0"), QString()), QStringLiteral("1.0.0"));
    // A blank version gives nothing at all, even when a build number is present.
    EXPECT_FALSE(AboutViewModel::versionText(QStringLiteral(" "), QStringLiteral("12")));
}

TEST(BirthdaySelectionTest, HigherWheelsClampTheOnesBelow)
{
    const QDate latest(2026, 3, 15);
    // A date before the range becomes its first day as a whole; month and day are not kept, so
    // this is not 5 May 1900.
    EXPECT_EQ(BirthdaySelection(QDate(1800, 5, 5), latest).date(), QDate(1900, 1, 1));
    EXPECT_EQ(BirthdaySelection(QDate(2030, 5, 5), latest).date(), latest);
    EXPECT_EQ(BirthdaySelection(QDate(2000, 1, 1), latest).years().size(), 2026 - 1900 + 1);

    // Wheel positions count from 0, so year index 126 is 2026. That year ends at March, which
    // pulls May back to March, and the latest day then pulls 31 back to 15.
    BirthdaySelection lateMay(QDate(2020, 5, 31), latest);
    lateMay.selectYear(2026 - 1900);
    EXPECT_EQ(lateMay.date(), latest);
    EXPECT_EQ(lateMay.monthCount(), 3);
    EXPECT_EQ(lateMay.dayCount(), 15);

    BirthdaySelection leap(QDate(2020, 2, 29), latest);
    leap.selectYear(2021 - 1900);
    EXPECT_EQ(leap.date(), QDate(2021, 2, 28));
    BirthdaySelection january(QDate(2020, 1, 31), latest);
    // Month index 3 is April, which has 30 days, so the 31st moves back by one.
    january.selectMonth(3);
    EXPECT_EQ(january.date(), QDate(2020, 4, 30));
}

TEST(RegionSelectionTest, TheWheelsFollowTheCatalogAndStartAtTheRegionGiven)
{
    const auto node = [](const char *code, const char *name, QList<ChinaRegionNode> children = {}) {
        return ChinaRegionNode { QString::fromLatin1(code), QString::fromUtf8(name), std::move(children) };
    };
    // Index 0 is a province with one city and two districts; index 1 has two cities with one
    // district each. The expectations below rely on this order.
    const ChinaRegionCatalog catalog { QStringLiteral("1"), QStringLiteral("cn"),
        { node("31", "上海市", { node("3101", "上海市", { node("310104", "徐汇区"), node("310105", "长宁区") }) }),
            node("33", "浙江省", { node("3301", "杭州市", { node("330106", "西湖区") }), node("3302", "宁波市", { node("330203", "海曙区") }) }) } };
    // The region is matched by its codes alone: the old and empty names passed in have no effect.
    RegionSelection known(catalog, MineRegion { "31", "旧名", "3101", "", "310105", "" });
    EXPECT_EQ(known.selection()->districtName, QStringLiteral("长宁区"));
    EXPECT_EQ(known.selection()->provinceName, QStringLiteral("上海市")) << "the catalog's names are the ones returned";

    // The province is found and kept, but city 9999 is not, so the first city and its first
    // district are used. District 310104 exists only under the other province and is ignored.
    RegionSelection unknownCity(catalog, MineRegion { "33", "", "9999", "", "310104", "" });
    EXPECT_EQ(unknownCity.provinceIndex(), 1);
    EXPECT_EQ(unknownCity.selection()->districtCode, QStringLiteral("330106"));

    // Choosing a city puts the district wheel back to 0; choosing a province below does the same
    // for both city and district.
    unknownCity.selectCity(1);
    EXPECT_EQ(unknownCity.districtIndex(), 0);
    EXPECT_EQ(unknownCity.selection()->cityCode, QStringLiteral("3302"));
    unknownCity.selectProvince(0);
    EXPECT_EQ(unknownCity.cityIndex(), 0);
    EXPECT_EQ(unknownCity.selection()->districtCode, QStringLiteral("310104"));

    RegionSelection empty(ChinaRegionCatalog { QStringLiteral("1"), QStringLiteral("cn"), { node("71", "台湾省") } }, std::nullopt);
    EXPECT_FALSE(empty.selection()) << "a province without cities has nothing to confirm";
}

} // namespace
