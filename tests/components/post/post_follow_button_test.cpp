/*
 * Checks the follow button's label, colour and size in both following states, and that a busy
 * button swallows clicks without changing its look. Colours are read from a rendered grab of the
 * widget, so the tests see what is painted rather than a stored property.
 */
#include "components/post/post_follow_button.h"

#include "components/post/post_author_style.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QColor postFollowEdgeColour(PostFollowButton &button)
{
    // A point inside the rounded box, away from the label and the ring.
    return button.grab().toImage().pixelColor(button.width() / 2, 3);
}

TEST(PostFollowButtonTest, LabelAndColoursFollowTheFollowingState)
{
    const PostAuthorStyle &style = PostAuthorStyle::standard();
    PostFollowButton button;
    // No layout sizes a bare widget, so the hint is applied by hand; the width and height checks
    // below therefore test the hint.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.text(), QStringLiteral("关注"));
    EXPECT_GE(button.width(), 64);
    EXPECT_EQ(button.height(), 32);
    EXPECT_EQ(postFollowEdgeColour(button), style.followBackground);

    button.setFollowing(true);
    EXPECT_EQ(button.text(), QStringLiteral("已关注"));
    EXPECT_EQ(postFollowEdgeColour(button), QColor(0xE8, 0xF2, 0xED));
}

TEST(PostFollowButtonTest, ABusyButtonIgnoresClicksAndKeepsItsLookAndWidth)
{
    for (const bool following : { false, true }) {
        SCOPED_TRACE(following);
        PostFollowButton button;
        button.setFollowing(following);
        // Sized after setFollowing, because the two labels differ in length.
        button.resize(button.sizeHint());
        button.show();
        const QColor idle = postFollowEdgeColour(button);
        const QSize idleSize = button.sizeHint();
        QSignalSpy clicks(&button, &QAbstractButton::clicked);

        button.setBusy(true);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::keyClick(&button, Qt::Key_Space);
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(button.sizeHint(), idleSize);
        EXPECT_EQ(postFollowEdgeColour(button), idle);
        EXPECT_NE(button.findChild<QWidget *>(QStringLiteral("post-follow-button-spinner")), nullptr);

        button.setBusy(false);
        // No event loop runs between setBusy(false) and this lookup, so a spinner merely scheduled
        // with deleteLater would still be found.
        EXPECT_EQ(button.findChild<QWidget *>(QStringLiteral("post-follow-button-spinner")), nullptr);
        QTest::mouseClick(&button, Qt::LeftButton);
        EXPECT_EQ(clicks.count(), 1);
    }
}

} // namespace
