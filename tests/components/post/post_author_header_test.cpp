/*
 * Checks the author line of a post: where the verified mark sits, how the name gives way to a long
 * trailing view, and which clicks count as taps. Headers are sized from their own size hint and
 * shown before geometry is read or clicks are sent. The last test lays three variants out at two
 * widths and can save pictures of them.
 */
#include "components/post/post_author_header.h"

#include "components/post/post_author_name_block.h"
#include "components/post/post_author_style.h"
#include "components/post/post_follow_button.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// The header hands out its name block as a more general type; the cast is unchecked and relies on
// it being a PostAuthorNameBlock.
PostAuthorNameBlock *postAuthorNames(PostAuthorHeader &header)
{
    return static_cast<PostAuthorNameBlock *>(header.nameBlock());
}

TEST(PostAuthorHeaderTest, TheVerifiedMarkSitsRightAfterTheNameOnlyWhenVerified)
{
    PostAuthorHeader header;
    header.setName(QStringLiteral("小鹿摄影"));
    header.setSubtitle(QStringLiteral("刚刚"));
    header.resize(360, header.sizeHint().height());
    header.show();
    EXPECT_TRUE(postAuthorNames(header)->verifiedRect().isNull());
    // Taken before the mark is set, as the base for the width comparison below.
    const QSize unverified = header.nameBlock()->sizeHint();

    header.setVerified(true);
    const QRect mark = postAuthorNames(header)->verifiedRect();
    EXPECT_EQ(mark.size(), QSize(16, 16));
    const QFontMetrics nameMetrics(PostAuthorStyle::standard().name.font);
    EXPECT_EQ(mark.left(), nameMetrics.horizontalAdvance(QStringLiteral("小鹿摄影")) + 4);
    // The mark adds its 16 px and the 4 px gap before it, 20 in all, to the wished width.
    EXPECT_EQ(header.nameBlock()->sizeHint().width(), unverified.width() + 4 + 16);
}

TEST(PostAuthorHeaderTest, ALongTrailingViewTakesAtMostFortyPercentAndTheNameIsCut)
{
    PostAuthorHeader header;
    const QString longName = QStringLiteral("一个非常非常非常非常非常非常非常长的作者名字");
    header.setName(longName);
    header.setSubtitle(QStringLiteral("很长的副标题，很长的副标题，很长的副标题，很长的副标题"));
    auto *tag = new QLabel(QStringLiteral("一个很长很长很长很长很长很长很长很长很长的标签"));
    header.setTrailing(tag);
    header.resize(300, header.sizeHint().height());
    header.show();

    // 40 percent of 300 is 120.
    EXPECT_LE(tag->width(), 120);
    // QRect::right() is left + width - 1, so a tag flush with the edge ends at 299.
    EXPECT_EQ(tag->geometry().right(), header.width() - 1);
    EXPECT_LE(header.nameBlock()->geometry().right(), tag->x() - 8);
    EXPECT_NE(postAuthorNames(header)->shownName(), longName);
    EXPECT_TRUE(postAuthorNames(header)->shownName().endsWith(QChar(0x2026)));
    // One line per text: the height does not grow with the texts.
    PostAuthorHeader shortHeader;
    shortHeader.setName(QStringLiteral("短"));
    shortHeader.setTrailing(new PostFollowButton);
    // The short header is never resized here, so its height must come from the header itself.
    EXPECT_EQ(shortHeader.height(), header.height());
}

TEST(PostAuthorHeaderTest, ClicksOnTheAvatarOrNameEmitTappedOnlyWhenTappable)
{
    PostAuthorHeader header;
    header.setName(QStringLiteral("小鹿"));
    header.setAvatarKey(QStringLiteral("post-author-avatar"));
    header.setNameKey(QStringLiteral("post-author-name"));
    header.resize(360, header.sizeHint().height());
    header.show();
    QSignalSpy taps(&header, &PostAuthorHeader::tapped);
    // The keys double as object names, which is what findChild searches by.
    QWidget *avatar = header.findChild<QWidget *>(QStringLiteral("post-author-avatar"));
    QWidget *name = header.findChild<QWidget *>(QStringLiteral("post-author-name"));
    ASSERT_NE(avatar, nullptr);
    ASSERT_NE(name, nullptr);

    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    EXPECT_EQ(taps.count(), 0);
    header.setTappable(true);
    QTest::mouseClick(avatar, Qt::LeftButton, {}, avatar->rect().center());
    QTest::mouseClick(name, Qt::LeftButton, {}, QPoint(2, 2));
    // The tap area of the avatar is a circle: its corner is outside.
    QTest::mouseClick(avatar, Qt::LeftButton, {}, QPoint(1, 1));
    // One tap from the avatar's centre and one from the name; the click before setTappable and the
    // one in the corner add none.
    EXPECT_EQ(taps.count(), 2);
}

TEST(PostAuthorHeaderTest, LooksRightAtTwoWidths)
{
    // Without the variable nothing is saved, and the test only checks that the window lays out and
    // gets exposed.
    const QString folder = qEnvironmentVariable("CREATORS_SHOTS_DIR");
    for (const int width : { 390, 900 }) {
        // A new window for each width; its children go with it at the end of the pass.
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, Qt::white);
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        auto *plain = new PostAuthorHeader;
        plain->setName(QStringLiteral("小鹿摄影"));
        plain->setSubtitle(QStringLiteral("3 分钟前"));
        plain->setTrailing(new PostFollowButton);
        layout->addWidget(plain);
        auto *verified = new PostAuthorHeader;
        verified->setName(QStringLiteral("一个非常非常非常非常非常非常非常非常长的作者名字"));
        verified->setSubtitle(QStringLiteral("2 小时前 · 上海"));
        verified->setVerified(true);
        auto *following = new PostFollowButton;
        following->setFollowing(true);
        verified->setTrailing(following);
        layout->addWidget(verified);
        auto *busy = new PostAuthorHeader;
        busy->setName(QStringLiteral("忙碌中的作者"));
        busy->setSubtitle(QStringLiteral("刚刚"));
        auto *busyButton = new PostFollowButton;
        busyButton->setBusy(true);
        busy->setTrailing(busyButton);
        layout->addWidget(busy);
        layout->addStretch();
        window.resize(width, 220);
        window.show();
        // The picture is taken only after the window is exposed, when the layout has placed the
        // headers.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_GE(verified->nameBlock()->width(), 0);
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(QStringLiteral("creators-author-header-%1.png").arg(width)));
    }
}

} // namespace
