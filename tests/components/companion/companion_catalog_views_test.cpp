#include "components/companion/companion_catalog_views.h"

#include "api/companion/companion_product.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_style.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A long description stops at three lines, the last one cut with an ellipsis; a short one keeps its one line.
TEST(CompanionCatalogViewsTest, TheDescriptionStopsAtThreeLines)
{
    const NuvoTextStyle &style = CompanionStyle::standard().cardLine;
    const CompanionClampedText longText(QString(400, QChar(u'园')), style, 3);
    const QStringList lines = longText.lines(200);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026)));
    // Its height is that of three lines, however long the text.
    EXPECT_EQ(longText.heightForWidth(200), CompanionClampedText(QString(4000, QChar(u'园')), style, 3).heightForWidth(200));
    EXPECT_GT(longText.heightForWidth(200), CompanionClampedText(QString(30, QChar(u'园')), style, 3).heightForWidth(200));
    EXPECT_EQ(CompanionClampedText(QStringLiteral("三小时慢慢走"), style, 3).lines(200), QStringList { QStringLiteral("三小时慢慢走") });
}

// The reserve button calls back only when it acts; otherwise it is disabled and nothing is connected.
TEST(CompanionCatalogViewsTest, TheReserveButtonActsOnlyWhenAllowed)
{
    CompanionProduct product;
    product.id = QStringLiteral("p1");
    product.title = QStringLiteral("<b>城市</b>漫步");
    product.durationMinutes = 120;
    product.priceMinor = 39900;
    EXPECT_EQ(companionCatalogDurationAndPrice(product), QStringLiteral("120分钟 · ¥399.00"));
    for (const bool acts : { true, false }) {
        SCOPED_TRACE(acts);
        int reserved = 0;
        std::unique_ptr<CompanionPanel> panel(companionCatalogProductPanel(product, QStringLiteral("去预约"), acts, [&] { ++reserved; }));
        EXPECT_EQ(panel->objectName(), QStringLiteral("package-p1"));
        auto *button = panel->findChild<QPushButton *>(QStringLiteral("catalog-book-p1"));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->isEnabled(), acts);
        button->click();
        EXPECT_EQ(reserved, acts ? 1 : 0);
        auto *title = panel->findChild<QLabel *>(QStringLiteral("catalog-title"));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->textFormat(), Qt::PlainText);
    }
}

} // namespace
