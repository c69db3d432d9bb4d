/*
 * Checks the rules for a shared content link and its preview. isValid() judges type, id and
 * origin; toJson() and tryDecode() must round-trip a share with its keys in a fixed order;
 * publicPreview() cleans the texts and image address it is given. A bad share is refused as a
 * whole, whereas a bad preview is dropped and the share survives without it.
 */
#include "models/im/im_content_share.h"

#include <gtest/gtest.h>

namespace {

ImContentShare share(const QString &id, const QString &origin, const QString &type = QStringLiteral("post"))
{
    return { type, id, origin, std::nullopt };
}

TEST(ImContentShareTest, OriginRules)
{
    // Only a bare lower-case https scheme and host passes. Spellings that lead to the same place,
    // such as a trailing slash or the default port 443, are refused too, so one site has one
    // origin text.
    const struct {
        const char *origin;
        bool valid;
    } rows[] = {
        { "https://www.marovane.com", true },
        { "https://www.marovane.com/", false },
        { "https://www.marovane.com:443", false },
        { "https://www.marovane.com:8443", false },
        { "https://WWW.marovane.com", false },
        { "http://www.marovane.com", false },
        { "https://user@www.marovane.com", false },
        { "https://www.marovane.com?x=1", false },
        { "https://www.marovane.com#top", false },
        { "https://", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.origin);
        EXPECT_EQ(share("1", QString::fromUtf8(row.origin)).isValid(), row.valid);
    }
}

TEST(ImContentShareTest, IdAndTypeRules)
{
    // 9007199254740991 is 2^53 - 1, the top of the range in which a double holds every integer
    // exactly; one more is refused. The "12\n" row guards against a pattern ending in $, which can
    // match before a final newline.
    const struct {
        const char *id;
        bool valid;
    } rows[] = {
        { "1", true },
        { "9007199254740991", true },
        { "9007199254740992", false },
        { "0", false },
        { "012", false },
        { "12345678901234567", false },
        { "12a", false },
        { "12\n", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(share(QString::fromUtf8(row.id), "https://x.example").isValid(), row.valid);
    }
    EXPECT_TRUE(share("5", "https://x.example", "community").isValid());
    EXPECT_FALSE(share("5", "https://x.example", "Post").isValid());
}

TEST(ImContentShareTest, JsonRoundTripInKeyOrder)
{
    ImContentShare withPreview = share("42", "https://x.example");
    withPreview.preview = ImSharePreview::publicPreview("T", "S", "https://img.example/a.png");
    EXPECT_EQ(withPreview.toJson().dump(),
        R"({"version":1,"type":"post","id":"42","origin":"https://x.example","preview":{"version":1,)"
        R"("disclosure_mode":"public_summary","title":"T","summary":"S","image_url":"https://img.example/a.png"}})");
    EXPECT_EQ(ImContentShare::tryDecode(withPreview.toJson()), withPreview);

    ImContentShare restricted = share("42", "https://x.example");
    restricted.preview = ImSharePreview::restrictedPlaceholder();
    // The placeholder writes no title, summary or image keys at all, not even empty ones.
    EXPECT_EQ(restricted.toJson()["preview"].dump(), R"({"version":1,"disclosure_mode":"restricted_placeholder"})");
    EXPECT_EQ(ImContentShare::tryDecode(restricted.toJson()), restricted);
}

TEST(ImContentShareTest, TryDecodeRefusesAndDropsBadPreview)
{
    EXPECT_FALSE(
        ImContentShare::tryDecode(Json::parse(R"({"version":2,"type":"post","id":"1","origin":"https://x.example"})")));
    // The id must be a string; the number 1 is refused although "1" is valid.
    EXPECT_FALSE(
        ImContentShare::tryDecode(Json::parse(R"({"version":1,"type":"post","id":1,"origin":"https://x.example"})")));
    EXPECT_FALSE(ImContentShare::tryDecode(Json::parse(R"("post")")));
    // Version 1.0 counts as 1. The unknown disclosure mode costs only the preview.
    const auto decoded = ImContentShare::tryDecode(Json::parse(
        R"({"version":1.0,"type":"post","id":"1","origin":"https://x.example","preview":{"version":1,"disclosure_mode":"other"}})"));
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->preview);
}

TEST(ImSharePreviewTest, PublicPreviewIsSanitised)
{
    const QString longTitle = QString(81, QLatin1Char('t'));
    // The direction override U+202E and the tab each end up as a space, and the outer spaces are
    // trimmed.
    const ImSharePreview preview = ImSharePreview::publicPreview(
        QStringLiteral("  a\u202Eb\tc  "), longTitle, QStringLiteral(" https://img.example/a.png "));
    EXPECT_EQ(preview.title, "a b c");
    EXPECT_EQ(preview.summary, longTitle); // 81 fits the summary's 120
    EXPECT_EQ(preview.imageUrl, "https://img.example/a.png");
    // A title holds 80 characters: 81 are cut to 79 plus the ellipsis, so the mark counts towards
    // the limit.
    EXPECT_EQ(ImSharePreview::publicPreview(longTitle, "", "").title, QString(79, QLatin1Char('t')) + QChar(0x2026));

    for (const char *url :
        { "javascript:alert(1)", "https://u:p@img.example/a.png", "https://img.example/a#f", "ftp://x/a" }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(ImSharePreview::publicPreview("", "", QString::fromUtf8(url)).imageUrl, "");
    }
    // This address has 20 + 1020 = 1040 characters. Unlike a title it is dropped whole, since a
    // cut address would point elsewhere.
    EXPECT_EQ(ImSharePreview::publicPreview("", "", "https://img.example/" + QString(1020, 'a')).imageUrl, "");
}

} // namespace
