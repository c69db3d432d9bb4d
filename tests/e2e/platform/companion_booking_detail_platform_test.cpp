// The booking page in the real app against the local platform: 林小雨 opens several of her bookings by path (fees
// above the actions before payment and below them after, a finished one, texts holding markup shown as written)
// and leaves for the replacement offers and the help page; 旅行者苏苏 opens one of his orders as staff.
#include "e2e/platform/companion_journey.h"

#include "components/companion/companion_async_view.h"
#include "components/companion/companion_scaffold.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace e2e {
namespace {

const QString kDetailStaffPhone = QStringLiteral("13800000006");

class CompanionBookingDetailJourneyTest : public CompanionJourneyTest {
protected:
    // The position of a block among the page's blocks, top first; -1 when it is not there.
    static int blockIndex(CompanionBookingDetailPage *page, const QString &name)
    {
        QWidget *sections = page->findChild<QWidget *>(QStringLiteral("companion-booking-sections"));
        QWidget *block = sections ? sections->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly) : nullptr;
        return block ? sections->layout()->indexOf(block) : -1;
    }
    static QPushButton *named(QWidget *page, const QString &name)
    {
        auto *found = page->findChild<QPushButton *>(name);
        return found && found->isVisible() ? found : nullptr;
    }
    [[nodiscard]] static QString title(CompanionBookingDetailPage *page) { return page->state()->state().title(); }
    // Scrolls the page's body until the block is in view, at every size of the next screenshot.
    static JourneyShot scrolledTo(CompanionBookingDetailPage *page, const QString &name, QList<QSize> sizes = {})
    {
        JourneyShot shot;
        if (!sizes.isEmpty())
            shot.sizes = sizes;
        shot.arrange = [page, name] {
            auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("companion-booking-scroll"));
            QWidget *block = page->findChild<QWidget *>(name);
            if (scroll && block)
                scroll->ensureWidgetVisible(block, 0, 16);
        };
        return shot;
    }
};

TEST_F(CompanionBookingDetailJourneyTest, TheBuyerReadsHerBookingsInEveryStage)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    // Awaiting payment: the costs with their discount stand above the progress; the lower-case "pending" attempt
    // is not one the page queries.
    CompanionBookingDetailPage *paying = openBooking(QStringLiteral("cb-6101"));
    ASSERT_TRUE(paying);
    EXPECT_EQ(title(paying), QStringLiteral("待付款订单"));
    EXPECT_TRUE(showsText(paying, QStringLiteral("待付款")));
    EXPECT_TRUE(showsText(paying, QStringLiteral("-¥100.00")));
    EXPECT_TRUE(showsText(paying, QStringLiteral("¥1276.00")));
    EXPECT_TRUE(showsText(paying, QStringLiteral("微信支付 · ¥1276.00")));
    EXPECT_LT(blockIndex(paying, QStringLiteral("booking-fees")), blockIndex(paying, QStringLiteral("booking-lifecycle")));
    EXPECT_FALSE(paying->state()->queried(QStringLiteral("pa-6101-1")));
    EXPECT_FALSE(paying->scaffold()->bannerShown());
    screenshot(QStringLiteral("companion-booking-detail-buyer"));

    // Booked: the costs below the progress, the staff profile, and markup of the notes, rules and introduction
    // read as it was written.
    CompanionBookingDetailPage *booked = openBooking(QStringLiteral("cb-6102"));
    ASSERT_TRUE(booked);
    EXPECT_EQ(title(booked), QStringLiteral("行程详情"));
    EXPECT_GT(blockIndex(booked, QStringLiteral("booking-fees")), blockIndex(booked, QStringLiteral("booking-lifecycle")));
    EXPECT_GE(blockIndex(booked, QStringLiteral("candidate-profile")), 0);
    for (const QString &literal : { QStringLiteral("<b>请带上雨伞</b>，想走武康路。"), QStringLiteral("<i>开始前24小时</i>可免费取消，之后取消收取50%服务费。"),
             QStringLiteral("<b>资深</b>城市讲解员，擅长老建筑故事。"), QStringLiteral("4.8 / 5 · 12 条评价"), QStringLiteral("累计支付") })
        EXPECT_TRUE(showsText(booked, literal)) << literal.toStdString();
    screenshot(QStringLiteral("companion-booking-detail-booked"));

    // Finished: nothing polls it any more; its results, after-sales, refunds and review are there.
    CompanionBookingDetailPage *done = openBooking(QStringLiteral("cb-6103"));
    ASSERT_TRUE(done);
    EXPECT_EQ(title(done), QStringLiteral("已完成订单"));
    for (const QString &text : { QStringLiteral("订单结果"), QStringLiteral("订单约定金额"), QStringLiteral("售后处理进度"),
             QStringLiteral("裁定退款 ¥100.00，到账情况请查看退款进度。"), QStringLiteral("¥100.00 · 退款成功"), QStringLiteral("本单评价") })
        EXPECT_TRUE(showsText(done, text)) << text.toStdString();
    EXPECT_EQ(done->findChild<QWidget *>(QStringLiteral("booking-progress")), nullptr);
    screenshot(QStringLiteral("companion-booking-detail-completed"), { .sizes = { QSize(440, 844) } });
    screenshot(QStringLiteral("companion-booking-detail-completed-after-sales"),
        scrolledTo(done, QStringLiteral("booking-refunds"), { QSize(440, 844) }));

    // Another workflow: no replacement offers, the notice for unsupported orders.
    CompanionBookingDetailPage *other = openBooking(QStringLiteral("cb-6111"));
    ASSERT_TRUE(other);
    EXPECT_TRUE(showsText(other, QStringLiteral("当前版本暂不支持此类订单的操作，可保留查看记录或联系平台。")));
    EXPECT_FALSE(named(other, QStringLiteral("booking-replacements")));

    // The replacement offers and the help page open on top, by path.
    booked = openBooking(QStringLiteral("cb-6102"));
    ASSERT_TRUE(booked);
    QPushButton *replacements = named(booked, QStringLiteral("booking-replacements"));
    ASSERT_TRUE(replacements);
    replacements->click();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/replacements?booking_id=cb-6102"); });
    router()->pop();
    waitFor([&] { return router()->currentPage() == booked; });
    QPushButton *help = named(booked, QStringLiteral("booking-help"));
    ASSERT_TRUE(help);
    help->click();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/mine/help"); });
}

TEST_F(CompanionBookingDetailJourneyTest, StaffReadTheirAgreedPayAndNoProfile)
{
    start();
    signInToHome(kDetailStaffPhone, kSamplePassword);
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6112"));
    ASSERT_TRUE(page);
    EXPECT_EQ(title(page), QStringLiteral("服务订单详情"));
    EXPECT_TRUE(showsText(page, QStringLiteral("等待用户确认完成")));
    EXPECT_TRUE(showsText(page, QStringLiteral("约定服务报酬 ¥286.40")));
    EXPECT_FALSE(showsText(page, QStringLiteral("服务费用")));
    EXPECT_EQ(blockIndex(page, QStringLiteral("candidate-profile")), -1);
    EXPECT_EQ(blockIndex(page, QStringLiteral("booking-payments")), -1);
    EXPECT_TRUE(showsText(page, QStringLiteral("现场联系人：陈一舟")));
    screenshot(QStringLiteral("companion-booking-detail-staff"));
    screenshot(QStringLiteral("companion-booking-detail-staff-fees"), scrolledTo(page, QStringLiteral("booking-fees")));
}

} // namespace
} // namespace e2e
