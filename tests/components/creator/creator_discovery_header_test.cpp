/*
 * Checks the header bar through its public accessors and the object names of its labels. Headers
 * are sized and shown first, because the checks read laid-out positions and send real mouse
 * clicks. The first two tests assert exact sizes and offsets, while the last stacks a plain and a
 * decorated header in one window and can save a picture of each width.
 */
#include "components/creator/creator_discovery_header.h"

#include "components/common/nuvo_icons.h"

#include <QDir>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Returns a button without a parent, so the caller has to pass it on, as both callers do through
// setTrailing. At 40 px square it is smaller than the 48 px trailing box, which must not shrink to
// fit it.
QToolButton *creatorDiscoveryFilterButton()
{
    auto *button = new QToolButton;
    button->setToolTip(QStringLiteral("筛选与排序"));
    button->setIcon(NuvoIcons::icon(NuvoIconShape::Gear, Qt::black, 22));
    button->setFixedSize(40, 40);
    return button;
}

TEST(CreatorDiscoveryHeaderTest, TheBackButtonSaysReturnAndAsksToGoBack)
{
    CreatorDiscoveryHeader header(QStringLiteral("寻找宝藏 ✨"), QStringLiteral("发现下一个创作之星"));
    header.resize(390, header.sizeHint().height());
    header.show();
    // The spy has to exist before the click, since it records only signals emitted after it
    // connects.
    QSignalSpy back(&header, &CreatorDiscoveryHeader::backRequested);
    EXPECT_EQ(header.backButton()->toolTip(), QStringLiteral("返回"));
    EXPECT_EQ(header.backButton()->size(), QSize(48, 48));
    QTest::mouseClick(header.backButton(), Qt::LeftButton);
    EXPECT_EQ(back.count(), 1);
}

TEST(CreatorDiscoveryHeaderTest, TheTitleStaysCentredWithOrWithoutIconAndTrailingButton)
{
    for (const bool decorated : { false, true }) {
        SCOPED_TRACE(decorated);
        CreatorDiscoveryHeader header(QStringLiteral("名人堂"), QStringLiteral("精选推荐作者"));
        if (decorated) {
            header.setIcon(NuvoIcons::icon(NuvoIconShape::CheckCircle, QColor(0xD9, 0x77, 0x06), 22));
            header.setTrailing(creatorDiscoveryFilterButton());
        }
        header.resize(500, header.sizeHint().height());
        header.show();
        EXPECT_EQ(header.trailingBox()->size(), QSize(48, 48));
        // QRect::right() is x + width - 1, so a box flush with the edge of a 500 px header ends at
        // 499. The box keeps its 48 px even when empty, the same width as the back button.
        EXPECT_EQ(header.trailingBox()->geometry().right(), 499);
        auto *title = header.findChild<QLabel *>(QStringLiteral("creator-discovery-title"));
        auto *subtitle = header.findChild<QLabel *>(QStringLiteral("creator-discovery-subtitle"));
        ASSERT_NE(title, nullptr);
        ASSERT_NE(subtitle, nullptr);
        EXPECT_EQ(subtitle->text(), QStringLiteral("精选推荐作者"));
        EXPECT_GT(subtitle->y(), title->y());
        // The icon and title together sit in the middle of the bar.
        const int left = decorated ? title->x() - 22 - 6 : title->x();
        // With an icon, the left edge moves out by its 22 px and a 6 px gap. A bare title at x 200
        // and 100 px wide ends at 299, giving (200 + 299) / 2 = 249, within the 3 px allowed
        // around 250.
        const int centre = (left + title->geometry().right()) / 2;
        EXPECT_NEAR(centre, 250, 3);
        EXPECT_EQ(header.hasIcon(), decorated);
    }
}

TEST(CreatorDiscoveryHeaderTest, LooksRightAtTwoWidths)
{
    const QString folder = qEnvironmentVariable("CREATORS_SHOTS_DIR");
    for (const int width : { 390, 900 }) {
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0xFA, 0xF9, 0xF6));
        window.setPalette(palette);
        auto *layout = new QVBoxLayout(&window);
        // Adding to the layout makes the window the header's parent, so the stack window deletes
        // both headers at the end of each pass.
        layout->addWidget(new CreatorDiscoveryHeader(QStringLiteral("寻找宝藏 ✨"), QStringLiteral("发现下一个创作之星")));
        auto *hall = new CreatorDiscoveryHeader(QStringLiteral("名人堂"), QStringLiteral("精选推荐作者"));
        hall->setIcon(NuvoIcons::icon(NuvoIconShape::CheckCircle, QColor(0xD9, 0x77, 0x06), 22));
        hall->setTrailing(creatorDiscoveryFilterButton());
        layout->addWidget(hall);
        layout->addStretch();
        window.resize(width, 180);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Without the environment variable no picture is written, and the test then asserts only
        // that the window is exposed at both widths.
        if (!folder.isEmpty())
            window.grab().save(QDir(folder).filePath(QStringLiteral("creators-discovery-header-%1.png").arg(width)));
    }
}

} // namespace
