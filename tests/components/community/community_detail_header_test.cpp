#include "components/community/community_detail_header.h"

#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_sliding_tab_strip.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

CommunityDetailHeaderContent communityHeaderSample(const char *role, bool canShare)
{
    CommunityDetailHeaderContent content;
    content.community = CommunitySummary::fromJson({ { "id", 5 }, { "name", "雨天读书会" }, { "post_count", 12345 },
        { "member_count", 999 }, { "viewer", { { "role", role } } } });
    content.sort = QStringLiteral("hot");
    content.canShare = canShare;
    return content;
}

// The owner changes the cover and reports nothing; anyone else reports; with no share channel no share button.
TEST(CommunityDetailHeaderTest, TheButtonsFollowTheViewersRoleAndTheShareChannels)
{
    CommunityDetailHeader header;
    header.resize(440, header.heightForWidth(440));
    header.show();
    struct Row {
        const char *role;
        bool canShare;
        bool cover;
        bool report;
    };
    for (const Row &row : { Row { "owner", true, true, false }, Row { "member", false, false, true } }) {
        SCOPED_TRACE(row.role);
        header.setContent(communityHeaderSample(row.role, row.canShare));
        EXPECT_EQ(header.coverButton()->isVisible(), row.cover);
        EXPECT_EQ(header.reportButton()->isVisible(), row.report);
        EXPECT_EQ(header.shareButton()->isVisible(), row.canShare);
    }
    EXPECT_EQ(header.titleText(), QStringLiteral("# 雨天读书会"));
    EXPECT_EQ(header.statsLabelText(), QStringLiteral("1.2万 讨论 · 999 参与者"));
    EXPECT_FALSE(header.reportTasksEntry()->isVisible());

    QSignalSpy sorts(&header, &CommunityDetailHeader::sortSelected);
    QTest::mouseClick(header.sortTabs()->strip()->tab(1), Qt::LeftButton);
    ASSERT_EQ(sorts.size(), 1);
    EXPECT_EQ(sorts.first().first().toString(), QStringLiteral("latest"));
}

// The description's lines lie whole inside the cover at a phone's width, where it takes two lines, and at a wide
// window's, where it takes one: the cover grows with the lines as they are drawn.
TEST(CommunityDetailHeaderTest, TheDescriptionsLinesLieWholeInsideTheCover)
{
    const QString description = QStringLiteral("<img src=\"/etc/hostname\">描述<span style=\"font-size:58px\">大字</span>");
    struct Row {
        int width;
        qsizetype lines;
    };
    for (const Row &row : { Row { 440, 2 }, Row { 1440, 1 } }) {
        SCOPED_TRACE(row.width);
        CommunityDetailHeader header;
        CommunityDetailHeaderContent content = communityHeaderSample("member", true);
        content.community.description = description;
        header.setContent(content);
        header.resize(row.width, header.heightForWidth(row.width));
        header.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        auto *label = header.findChild<QLabel *>(QStringLiteral("community-detail-description"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text().split(u'\n').size(), row.lines) << label->text().toStdString();
        // The height its lines take when drawn, whichever fonts draw their glyphs.
        const int drawn = label->fontMetrics().boundingRect(QRect(0, 0, label->width(), 10000), Qt::AlignLeft, label->text()).height();
        const QRect placed(label->mapTo(&header, QPoint()), label->size());
        const QRect cover(QPoint(), QSize(header.width(), header.sortTabs()->geometry().top()));
        EXPECT_GE(placed.height(), drawn) << "label " << placed.height() << ", lines " << drawn;
        EXPECT_TRUE(cover.contains(placed)) << "label " << placed.top() << ".." << placed.bottom() << ", cover " << cover.bottom();
    }
}

} // namespace
