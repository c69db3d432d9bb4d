/*
 * Pins down how share targets, presentations and links are read from JSON, with no server or
 * client involved. Odd input must never throw here: values fall back to zero, empty text or a
 * default title, and the repository decides what to refuse. Expected values are compared field by
 * field or against a whole record built by hand.
 */
#include "models/share/share_link.h"

#include <gtest/gtest.h>

namespace {

// An id goes through its text form and must be a whole integer there. So 42 and "42" both give 42,
// while 1.5, 3.0 and "4a" give 0, with no rounding and no reading of leading digits.
TEST(ShareRecordsTest, TargetsReadTheIdFromItsTextForm)
{
    struct Row {
        const char *name;
        Json json;
        QString type;
        qint64 id;
    };
    // Each row carries a name for the trace, since a bare mismatch wouldn't say which input caused
    // it.
    const Row rows[] = {
        { "integer", Json { { "type", "post" }, { "id", 42 } }, QStringLiteral("post"), 42 },
        { "text", Json { { "type", "creator" }, { "id", "42" } }, QStringLiteral("creator"), 42 },
        { "fraction", Json { { "type", "post" }, { "id", 1.5 } }, QStringLiteral("post"), 0 },
        { "whole float", Json { { "type", "post" }, { "id", 3.0 } }, QStringLiteral("post"), 0 },
        { "letters", Json { { "id", "4a" } }, QString(), 0 },
        { "null type and id", Json { { "type", nullptr }, { "id", nullptr } }, QString(), 0 },
        { "numeric type", Json { { "type", 7 } }, QStringLiteral("7"), 0 },
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ShareTarget target = ShareTarget::fromJson(row.json);
        // The type is read as text too: the number 7 becomes "7", and null or a missing key
        // becomes empty.
        EXPECT_EQ(target.type, row.type);
        EXPECT_EQ(target.id, row.id);
    }
}

TEST(ShareRecordsTest, PresentationDefaultsAndMetrics)
{
    EXPECT_EQ(SharePresentation::fromJson(Json::object()).title, "MaroVane 分享");
    EXPECT_EQ(SharePresentation::fromJson(Json { { "title", nullptr } }).title, "MaroVane 分享");
    // Just a missing or null title gets the default; an empty one sent by the server is kept as it
    // is.
    EXPECT_EQ(SharePresentation::fromJson(Json { { "title", "" } }).title, "");

    const SharePresentation presentation = SharePresentation::fromJson(Json { { "summary", 12 },
        { "metrics", Json { { "like_count", "7" }, { "comment_count", nullptr }, { "views", "x" }, { "posts", 3 } } } });
    EXPECT_EQ(presentation.summary, "12");
    // Metrics keep their keys even when the value is unusable: null and "x" count as 0, and "7" is
    // read as 7.
    EXPECT_EQ(presentation.metrics,
        (QMap<QString, qint64> { { QStringLiteral("like_count"), 7 }, { QStringLiteral("comment_count"), 0 },
            { QStringLiteral("views"), 0 }, { QStringLiteral("posts"), 3 } }));
    // A metrics value that is an array instead of an object gives an empty map.
    EXPECT_TRUE(SharePresentation::fromJson(Json { { "metrics", Json::array({ 1, 2 }) } }).metrics.isEmpty());
}

TEST(ShareRecordsTest, LinksDecodeLenientlyAndRestrictedOnesKeepOnlyTitleAndAuthor)
{
    const ShareLink plain = ShareLink::fromJson(Json { { "share_id", "15" }, { "share_url", "https://x/s/t" } });
    EXPECT_EQ(plain.shareId, 15);
    EXPECT_EQ(plain.target, ShareTarget {});
    EXPECT_FALSE(plain.restricted());
    // A fractional id gives 0, and a target sent as plain text doesn't make decoding throw.
    EXPECT_EQ(ShareLink::fromJson(Json { { "share_id", 1.5 }, { "app_target", "post:1" } }).shareId, 0);

    // The reply fills in fields that a restricted link must not pass on, so the test fails if the
    // decoder merely trusts the server to leave them out.
    const ShareLink restricted = ShareLink::fromJson(Json { { "share_id", 9 },
        { "disclosure_mode", "restricted_placeholder" },
        { "presentation",
            Json { { "title", "标题" }, { "summary", "摘要" }, { "image_url", "https://i/1.png" },
                { "avatar_url", "https://i/a.png" }, { "author_name", "作者" },
                { "metrics", Json { { "like_count", 3 } } } } },
        { "app_target", Json { { "type", "post" }, { "id", 5 } } } });
    EXPECT_TRUE(restricted.restricted());
    // Starts from the defaults and sets two fields, so summary, images and metrics must equal
    // their default values for the comparison to hold.
    SharePresentation expected;
    expected.title = QStringLiteral("标题");
    expected.authorName = QStringLiteral("作者");
    EXPECT_EQ(restricted.presentation, expected);
    // The target survives the restriction.
    EXPECT_EQ(restricted.target, (ShareTarget { QStringLiteral("post"), 5 }));
}

} // namespace
