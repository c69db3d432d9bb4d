/*
 * Pins down two support views: how a border's length is cut into dashes and when its painter asks
 * for a repaint, and how the diagnostics panel follows the state its page hands it. The panel
 * decides nothing itself: setState drives visibility, enabling and the check mark, while a click
 * only goes out as a signal.
 */
#include "components/mine/dashed_border.h"
#include "components/mine/dashed_border_painter.h"
#include "components/mine/feedback_diagnostics_panel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(DashedBorderPainterTest, DashesStartEveryTenAndTheLastIsCutAtTheEnd)
{
    using Ranges = QList<QPair<qreal, qreal>>;
    // Dash 6 plus gap 4 gives starts at 0, 10 and 20; the third would end at 26 and is cut to 25.
    // At length 20 that start falls on the end, so no empty range is added.
    EXPECT_EQ(DashedBorderPainter::dashRanges(25, 6, 4), (Ranges { { 0, 6 }, { 10, 16 }, { 20, 25 } }));
    EXPECT_EQ(DashedBorderPainter::dashRanges(20, 6, 4), (Ranges { { 0, 6 }, { 10, 16 } }));
    EXPECT_TRUE(DashedBorderPainter::dashRanges(0, 6, 4).isEmpty());
    const DashedBorderPainter red(Qt::red, 12);
    EXPECT_FALSE(DashedBorderPainter(Qt::red, 4).shouldRepaint(red));
    EXPECT_TRUE(DashedBorderPainter(Qt::blue, 12).shouldRepaint(red));
}

TEST(FeedbackDiagnosticsPanelTest, ShowsWhatThePageHandsAndOnlyAsksForChanges)
{
    FeedbackDiagnosticsPanel panel(QStringLiteral("service@example.com"));
    panel.show();
    // Nothing collected yet, signed out: the buttons and the note only.
    EXPECT_FALSE(panel.diagnosticsSection()->isVisibleTo(&panel));
    EXPECT_TRUE(panel.signedOutNote()->isVisibleTo(&panel));
    EXPECT_EQ(panel.signedOutNote()->text(),
        QStringLiteral("未登录可保存草稿或复制内容，发送至 service@example.com；截图请自行添加为邮件附件。"));

    panel.setState({ QStringLiteral("环境：生产\n页面：help-feedback"), false, true, true });
    EXPECT_TRUE(panel.diagnosticsSection()->isVisibleTo(&panel));
    EXPECT_EQ(panel.diagnosticsLabel()->text(), QStringLiteral("环境：生产\n页面：help-feedback"));
    EXPECT_FALSE(panel.signedOutNote()->isVisibleTo(&panel));
    // While sending: the box and the draft buttons rest, copying still works.
    EXPECT_FALSE(panel.includeBox()->isEnabled());
    EXPECT_FALSE(panel.saveDraftButton()->isEnabled());
    EXPECT_FALSE(panel.restoreDraftButton()->isEnabled());
    EXPECT_TRUE(panel.copyButton()->isEnabled());

    panel.setState({ QStringLiteral("x"), false, false, false });
    QSignalSpy asked(&panel, &FeedbackDiagnosticsPanel::includeDiagnosticsChanged);
    // The click sends true, the value asked for, and the panel puts the check mark back until a
    // setState carries it.
    panel.includeBox()->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.front().front().toBool(), true);
    // The box waits for the page's answer.
    EXPECT_FALSE(panel.includeBox()->isChecked());
    panel.setState({ QStringLiteral("x"), true, false, false });
    EXPECT_TRUE(panel.includeBox()->isChecked());
}

} // namespace
