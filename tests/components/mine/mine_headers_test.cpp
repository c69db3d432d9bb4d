/*
 * Builds the headers, counters, menu sections and QR image and inspects their child widgets, found
 * by object name or accessor. Clicks are sent as real mouse events and observed through signals.
 * Parts that depend on layout are shown in a host window first, since a width is only meaningful
 * once the layout has run.
 */
#include "components/mine/mine_creator_header.h"
#include "components/mine/mine_menu_section.h"
#include "components/mine/mine_profile_header.h"
#include "components/mine/mine_quick_actions.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/personal_qr_image.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_value_label.h"

#include "constants/theme/nuvo_theme.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "providers/provider_container.h"
#include "viewmodels/membership/membership_decoration_source.h"

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

// Without a CoBo ID neither header shows the ID line nor the QR button; with one both do, and the line copies.
TEST(MineHeadersTest, TheIdLineAndTheQrButtonNeedAnId)
{
    // The fixture supplies the network client that the container hands out, and the decoration
    // source reads from that container. They are declared in this order so that each outlives what
    // uses it.
    testsupport::NetworkClientFixture f;
    ProviderContainer container({ networkClientProvider.overrideWithValue(f.client()) });
    const MembershipDecorationSource decorations(container);
    for (const QString &coboId : { QString(), QStringLiteral("xiaoyu") }) {
        SCOPED_TRACE(coboId.toStdString());
        // The last field is a bio of spaces, which must count as missing: the plain header then
        // shows its prompt to write one.
        MineProfileHeader plain(MineHeaderContent { 7, QStringLiteral("小雨"), coboId, {}, QStringLiteral("  ") }, decorations.forUser(7));
        MineCreatorHeader creator(
            MineCreatorHeaderContent { { 7, QStringLiteral("阿青"), coboId, {}, {} }, QStringLiteral("Lv.3"),
                QStringLiteral("风光摄影"), QStringLiteral("1.2万"), QStringLiteral("9999"), QStringLiteral("0") },
            decorations.forUser(7));
        // Both sides are compared as booleans, so a missing button fails with an id and a present
        // one fails without it.
        EXPECT_EQ(plain.qrButton() != nullptr, !coboId.isEmpty());
        EXPECT_EQ(creator.qrButton() != nullptr, !coboId.isEmpty());
        EXPECT_EQ(plain.findChild<QWidget *>(QStringLiteral("mine-profile-cobo-id")) != nullptr, !coboId.isEmpty());
        EXPECT_EQ(creator.findChild<QWidget *>(QStringLiteral("mine-creator-cobo-id")) != nullptr, !coboId.isEmpty());
        EXPECT_EQ(plain.bio()->text(), QStringLiteral("去编辑个人资料，介绍一下你自己吧"));
        EXPECT_EQ(creator.bio()->text(), QStringLiteral("风光摄影")) << "the intro stands in for an absent bio";
        // Without an id there is no line to click, and the pointer found below would be null.
        if (coboId.isEmpty())
            continue;
        QSignalSpy copies(&plain, &MineProfileHeader::copyRequested);
        QWidget *line = plain.findChild<QWidget *>(QStringLiteral("mine-profile-cobo-id"));
        plain.resize(360, 200);
        plain.show();
        QTest::mouseClick(line, Qt::LeftButton, Qt::NoModifier, line->rect().center());
        EXPECT_EQ(copies.size(), 1);
    }
}

// Five counters without numbers while loading; a menu section puts a divider between two rows only.
TEST(MineHeadersTest, CountersAndMenuSections)
{
    MineQuickActions loading(std::nullopt);
    EXPECT_EQ(loading.findChildren<QLabel *>(QStringLiteral("mine-quick-action-count")).size(), 0);
    MineQuickActions counted(QList<qint64> { 3, 0, 2, 1, 9 });
    // Stops the test here if the fifth card is missing, because the next lines use the pointer.
    ASSERT_TRUE(counted.card(4));
    EXPECT_EQ(counted.card(4)->text(), QStringLiteral("收藏"));
    QSignalSpy activated(&counted, &MineQuickActions::activated);
    counted.resize(400, 80);
    counted.show();
    QTest::mouseClick(counted.card(2), Qt::LeftButton, Qt::NoModifier, counted.card(2)->rect().center());
    // The signal must come exactly once and carry the index of the clicked card, counted from 0.
    ASSERT_EQ(activated.size(), 1);
    EXPECT_EQ(activated.first().first().toInt(), 2);

    // A short value shows whole once the section is laid out at its width, under the app's style sheet.
    const NuvoTheme theme = NuvoTheme::light();
    // The style sheet applies to the whole application and can change fonts and padding, so the
    // width is tested under it. It is cleared again below so that later tests start without it.
    theme.apply(*qApp);
    QWidget host;
    auto *column = new QVBoxLayout(&host);
    auto *entry = new MineMenuSection({ MineMenuItem { QStringLiteral("成为UP主"), QStringLiteral("加入远帆计划"), [] { }, {} } });
    column->addWidget(entry);
    host.resize(400, 120);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    // The label may be cut short until the layout has given it its final width, so this waits for
    // the state to settle and does not check just once.
    testsupport::runUntil([&] { return !entry->rows().first()->valueLabel()->isElided(); });
    qApp->setStyleSheet(QString());

    // The divider count is one less than the rows but never negative: 0 and 1 items give none, 3
    // items give two.
    for (const int items : { 0, 1, 3 }) {
        QList<MineMenuItem> list;
        for (int i = 0; i < items; ++i)
            list.append(MineMenuItem { QStringLiteral("项 %1").arg(i), {}, [] { }, {} });
        MineMenuSection section(list);
        EXPECT_EQ(section.rows().size(), items);
        EXPECT_EQ(section.findChildren<MineCardDivider *>().size(), qMax(0, items - 1));
    }
}

// The QR area renders at three times its size; an ID the code cannot carry draws no code.
TEST(MineHeadersTest, TheQrAreaRendersAt600Pixels)
{
    PersonalQrImage image(QStringLiteral("marovane://user/xiaoyu"));
    EXPECT_FALSE(image.code().isEmpty());
    // Decoding the bytes again proves that they form a readable PNG, and gives the real pixel
    // size: 600 is three times 200.
    const QImage png = QImage::fromData(image.renderPng(), "PNG");
    EXPECT_EQ(png.size(), QSize(600, 600));
    EXPECT_TRUE(PersonalQrImage(QString()).code().isEmpty());
}

} // namespace
