// Post texts of megabytes (a body of 1.7 million characters, about 5 MB as the server sends it) on a feed card and
// on the detail screen: only a bounded chunk is ever laid out, and what is shown is the text's beginning, whole.
#include "components/post/post_detail_text.h"
#include "components/post/post_feed_card_content.h"
#include "components/post/post_feed_card_layout.h"
#include "components/post/post_feed_card_style.h"
#include "components/post/post_text_excerpt.h"
#include "viewmodels/post/post_media_grid_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// 1.7 million characters of Chinese prose in paragraphs: about 5 MB of UTF-8.
QString longPostBody()
{
    static const QString body = [] {
        const QString paragraph = QStringLiteral("山顶的风很大，云海很美。下次还想再来一次，推荐大家早上六点出发，带上外套和热水。\n");
        QString text;
        text.reserve(1'700'000 + paragraph.size());
        while (text.size() < 1'700'000)
            text += paragraph;
        return text;
    }();
    return body;
}

const QChar kEllipsis(0x2026);

struct ChunkCase {
    const char *name;
    QString text;
    qsizetype from;
    qsizetype limit;
    qsizetype end;
};

TEST(PostTextExcerptTest, AChunkEndsAtALineBreakNearItsEndOrAtACharacterBoundary)
{
    const QString emoji = QString::fromUcs4(U"\U0001F600", 1);
    const QString accented = QStringLiteral("e\u0301");
    const QList<ChunkCase> cases {
        {"the rest fits", QStringLiteral("短文本"), 0, 10, 3},
        {"the rest fits from an offset", QStringLiteral("abcdef"), 2, 4, 6},
        {"a line break in the last quarter", QStringLiteral("abcdefg\nhijk"), 0, 10, 8},
        {"a line break too early is passed over", QStringLiteral("ab\ncdefghijkl"), 0, 10, 10},
        {"never between the halves of a pair", QStringLiteral("abcd") + emoji + QStringLiteral("ef"), 0, 5, 4},
        {"never inside a cluster", QStringLiteral("abcd") + accented + QStringLiteral("ef"), 0, 5, 4},
        {"a lone pair longer than the limit stays whole", emoji + emoji, 0, 1, 2},
    };
    for (const ChunkCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PostTextExcerpt::chunkEnd(c.text, c.from, c.limit), c.end);
    }
}

TEST(PostTextExcerptTest, AnExcerptStartsAtTheTextAndEndsInAnEllipsisWhenCut)
{
    const QList<std::tuple<const char *, QString, qsizetype, QString>> cases {
        {"short text unchanged", QStringLiteral("你好"), 10, QStringLiteral("你好")},
        {"leading blanks skipped", QStringLiteral("\u3000 \n你好"), 10, QStringLiteral("你好")},
        {"cut with an ellipsis", QStringLiteral("一二三四五六"), 4, QStringLiteral("一二三四") + kEllipsis},
        {"cut after the blanks", QStringLiteral("   一二三四五六"), 4, QStringLiteral("一二三四") + kEllipsis},
        {"blank only", QStringLiteral("   "), 10, QString()},
    };
    for (const auto &[name, text, limit, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PostTextExcerpt::excerpt(text, limit), expected);
    }
    const QString body = longPostBody();
    const QString cut = PostFeedCardContent::excerpt(body);
    EXPECT_LE(cut.size(), PostFeedCardContent::kTextExcerptLimit + 1);
    EXPECT_TRUE(cut.endsWith(kEllipsis));
    EXPECT_TRUE(body.startsWith(cut.chopped(1)));
}

// The card of a megabyte post lays out three lines of its beginning, the last one elided, as a short post's card
// does; the card's height is that of any three-line card.
TEST(PostLongTextCardTest, AFeedCardOfAMegabyteBodyShowsThreeLinesOfItsBeginning)
{
    FeedPost post;
    post.id = 5;
    post.author.displayName = QStringLiteral("林间小鹿");
    post.title = longPostBody();
    post.content = longPostBody();
    const PostFeedCardContent card = PostFeedCardContent::fromPost(post);
    EXPECT_LE(card.body.size(), PostFeedCardContent::kTextExcerptLimit + 1);
    EXPECT_LE(card.title.size(), PostFeedCardContent::kTextExcerptLimit + 1);

    const PostFeedCardStyle &s = PostFeedCardStyle::standard();
    PostMediaGridView media;
    FeedPost shortPost = post;
    shortPost.title = QStringLiteral("山顶的风很大，云海很美。下次还想再来一次，推荐大家早上六点出发，带上外套和热水。").repeated(8);
    shortPost.content = shortPost.title;
    for (const int width : {440, 1440}) {
        SCOPED_TRACE(width);
        // A builder that left the whole text in the card costs no more: the layout cuts it too.
        PostFeedCardContent uncut = card;
        uncut.body = longPostBody();
        uncut.title = longPostBody();
        for (const PostFeedCardContent &content : {card, uncut}) {
            const PostFeedCardLayout l = PostFeedCardLayout::compute(content, media, width);
            ASSERT_EQ(l.bodyLines.size(), s.bodyMaxLines);
            ASSERT_EQ(l.titleLines.size(), s.titleMaxLines);
            EXPECT_TRUE(l.bodyLines.last().endsWith(kEllipsis));
            EXPECT_TRUE(longPostBody().startsWith(l.bodyLines.first()));
            EXPECT_EQ(l.height, PostFeedCardLayout::compute(PostFeedCardContent::fromPost(shortPost), media, width).height);
        }
    }
    const QStringList lines = PostFeedCardLayout::elidedLines(longPostBody(), s.body.font, 300, 3);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(kEllipsis));
    // A text that fits keeps its words, with no ellipsis.
    EXPECT_EQ(PostFeedCardLayout::elidedLines(QStringLiteral("你好"), s.body.font, 300, 3), QStringList {QStringLiteral("你好")});
}

QString shownText(const PostDetailText &text)
{
    QString shown;
    for (const QLabel *chunk : text.chunks())
        shown += chunk->text();
    return shown;
}

// The detail's text shows one bounded chunk and reads on chunk by chunk; the chunks together are the text's
// beginning, without a gap or a repeat, and the same text set again (a like, a new comment count) keeps them.
TEST(PostLongTextDetailTest, TheDetailTextShowsChunksOfAMegabyteBodyAndReadsOn)
{
    PostDetailText text(NuvoTextStyle::make(QFont(), 15, 400, Qt::black));
    text.resize(440, 100);
    text.show();
    const QString body = longPostBody();
    text.setText(body);
    ASSERT_EQ(text.chunks().size(), 1);
    EXPECT_LE(text.shownLength(), PostDetailText::kChunkLimit);
    EXPECT_GT(text.shownLength(), PostDetailText::kChunkLimit * 3 / 4);
    EXPECT_EQ(shownText(text), body.left(text.shownLength()));
    EXPECT_TRUE(text.moreButton()->isVisibleTo(&text));
    EXPECT_EQ(text.moreButton()->text(), QStringLiteral("继续阅读"));
    // Laid out at both widths: only the chunk shown is measured.
    for (const int width : {440, 1440})
        EXPECT_GT(text.heightForWidth(width), 0);

    QTest::mouseClick(text.moreButton(), Qt::LeftButton);
    QTest::mouseClick(text.moreButton(), Qt::LeftButton);
    ASSERT_EQ(text.chunks().size(), 3);
    EXPECT_LE(text.shownLength(), 3 * PostDetailText::kChunkLimit);
    EXPECT_EQ(shownText(text), body.left(text.shownLength()));
    for (const QLabel *chunk : text.chunks())
        EXPECT_EQ(chunk->textFormat(), Qt::PlainText);

    const QString copy(body.constData(), body.size());
    text.setText(copy);
    EXPECT_EQ(text.chunks().size(), 3) << "the same text keeps what was read";
    text.setText(QStringLiteral("<b>短</b>"));
    ASSERT_EQ(text.chunks().size(), 1);
    EXPECT_EQ(text.chunks().first()->text(), QStringLiteral("<b>短</b>"));
    EXPECT_FALSE(text.moreButton()->isVisibleTo(&text)) << "a short text is shown whole";
    text.setText(QString());
    EXPECT_TRUE(text.chunks().isEmpty());
}

// Reading on to the end shows the whole text and then no button.
TEST(PostLongTextDetailTest, ReadingOnToTheEndShowsTheWholeText)
{
    PostDetailText text(NuvoTextStyle::make(QFont(), 15, 400, Qt::black));
    const QString body = longPostBody().left(PostDetailText::kChunkLimit * 5 / 2);
    text.setText(body);
    while (text.moreButton()->isVisibleTo(&text))
        text.showMore();
    EXPECT_EQ(text.chunks().size(), 3);
    EXPECT_EQ(shownText(text), body);
    EXPECT_EQ(text.shownLength(), body.size());
}

} // namespace
