#include "components/community/community_detail_header.h"

#include "components/common/nuvo_secondary_tab_bar.h"
#include "components/common/nuvo_sliding_tab_strip.h"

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

} // namespace
