/*
 * Follows a provider's booking card from data to click. A booking and a flag, true for an open
 * request and false for the provider's own order, become a content value with texts and a target
 * path; that content and a rectangle become a layout; painting takes both. The last test puts the
 * card into a real paged list as its item delegate and uses the same layout calculation to find
 * where to click. Content and layout passed together must therefore stem from the same booking and
 * flag.
 */
#include "components/companion/companion_provider_request_card.h"

#include "api/companion/companion_booking.h"

#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "support/run_task.h"

#include <QImage>
#include <QTest>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The values are chosen to show up in the results: the space in the id must be percent-encoded in
// paths, 10:00 to 11:30 gives 90 minutes, and 15920 minor units give ¥159.20.
CompanionBooking requestCardBooking(const char *status, qint64 children = 0)
{
    CompanionBooking booking;
    booking.id = QStringLiteral("b 1");
    booking.status = QString::fromLatin1(status);
    booking.productTitle = QStringLiteral("<b>外滩</b>夜景漫步");
    booking.serviceType = QStringLiteral("city_walk");
    booking.serviceLabel = QStringLiteral("城市漫步");
    booking.startAt = Instant::parseIso(QStringLiteral("2027-03-05T10:00:00+08:00"));
    booking.endAt = Instant::parseIso(QStringLiteral("2027-03-05T11:30:00+08:00"));
    booking.adults = 2;
    booking.children = children;
    booking.providerIncomeMinor = 15920;
    return booking;
}

TEST(CompanionProviderRequestCardTest, AnOpenRequestAndAnOwnOrderSayWhatTheyAre)
{
    // One child adds to the people line and also brings the guardian badge. An open request leaves
    // the status empty.
    const auto open = CompanionProviderRequestCardContent::of(requestCardBooking("MATCHING", 1), true);
    EXPECT_EQ(open.trip.title, QStringLiteral("<b>外滩</b>夜景漫步"));
    EXPECT_EQ(open.trip.date, QStringLiteral("3月5日"));
    EXPECT_EQ(open.trip.clock, QStringLiteral("10:00 – 11:30 · 90分钟"));
    EXPECT_EQ(open.trip.people, QStringLiteral("2位成人 · 1位儿童"));
    EXPECT_EQ(open.badges, (QStringList { QStringLiteral("城市漫步"), QStringLiteral("儿童需监护人同行") }));
    EXPECT_TRUE(open.status.isEmpty());
    EXPECT_EQ(open.moneyCaption, QStringLiteral("预计服务收入"));
    EXPECT_EQ(open.money, QStringLiteral("¥159.20"));
    EXPECT_EQ(open.actionText, QStringLiteral("查看需求"));
    EXPECT_EQ(open.target, QStringLiteral("/companion/requests/b%201"));

    // Without children the guardian badge goes. The flag changes the income caption and the
    // button's text, and the status is now filled in.
    const auto own = CompanionProviderRequestCardContent::of(requestCardBooking("BOOKED"), false);
    EXPECT_EQ(own.badges, QStringList { QStringLiteral("城市漫步") });
    // The booking's own label: a booked service other than the park is "待服务".
    EXPECT_EQ(own.status, QStringLiteral("待服务"));
    EXPECT_EQ(own.moneyCaption, QStringLiteral("本段服务报酬"));
    EXPECT_EQ(own.actionText, QStringLiteral("查看订单"));
}

TEST(CompanionProviderRequestCardTest, HeldAndUnpaidOwnOrdersOpenTheClaimProgress)
{
    struct Case {
        const char *status;
        bool available;
        const char *target;
    };
    // The last row repeats AWAITING_PAYMENT with the flag set: an open request leads to the
    // request page whatever the claim status would have chosen.
    for (const Case &item : std::vector<Case> {
             { "CANDIDATE_HELD", false, "/companion/bookings/b%201/claim-progress" },
             { "AWAITING_PAYMENT", false, "/companion/bookings/b%201/claim-progress" },
             { "BOOKED", false, "/companion/bookings/b%201" },
             { "IN_SERVICE", false, "/companion/bookings/b%201" },
             { "AWAITING_PAYMENT", true, "/companion/requests/b%201" },
         }) {
        SCOPED_TRACE(item.status);
        EXPECT_EQ(CompanionProviderRequestCardContent::of(requestCardBooking(item.status), item.available).target,
            QString::fromLatin1(item.target));
    }
}

TEST(CompanionProviderRequestCardTest, ANarrowCardPutsAFullWidthButtonUnderTheIncome)
{
    const auto content = CompanionProviderRequestCardContent::of(requestCardBooking("MATCHING", 1), true);
    // The pair 331 and 332 tests neighbouring widths: less the 32 taken off below, they leave 299
    // and 300.
    for (const int width : { 280, 331, 332, 700 }) {
        SCOPED_TRACE(width);
        const auto layout = CompanionProviderRequestCard::layoutFor(QRect(0, 0, width, 2000), content);
        const bool narrow = width - 32 < CompanionProviderRequestCard::kNarrowWidth;
        EXPECT_EQ(layout.narrow, narrow);
        EXPECT_GE(layout.action.height(), CompanionProviderRequestCard::kButtonHeight);
        EXPECT_GE(layout.action.width(), CompanionProviderRequestCard::kButtonMinWidth);
        if (narrow) {
            // In the narrow form the button sits below the income and takes the full inner width,
            // for example 280 - 32 = 248. Otherwise it stands to the right of the income.
            EXPECT_GT(layout.action.top(), layout.money.bottom());
            EXPECT_EQ(layout.action.width(), width - 32);
        } else {
            EXPECT_GT(layout.action.left(), layout.money.right());
        }
        EXPECT_LT(layout.divider, layout.money.top());
        EXPECT_LE(layout.action.bottom(), layout.card.bottom());
        for (const QRect &badge : layout.badges)
            EXPECT_LE(badge.right(), layout.card.right());
        QImage image(width, layout.card.bottom() + 8, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // No pixel is compared; the call exercises painting at every width with a null cover
        // image. The painter is declared after the image, so it is destroyed first, as QPainter
        // requires of its device.
        CompanionProviderRequestCard::paintCard(painter, layout, content, QImage());
    }
}

// In a paged list the card's button takes its own click: the list's delegate hands it the row's events.
TEST(CompanionProviderRequestCardTest, TheButtonOfACardInAPagedListAsksToOpenIt)
{
    // The card delegate keeps no booking of its own; this callback fetches the one behind the row
    // being handled.
    const CompanionProviderRequestCard::BookingAt bookingAt = [](const QModelIndex &index) -> const CompanionBooking * {
        return PagedListModel::itemOf<CompanionBooking>(index);
    };
    // Declared before the list, which holds a plain pointer to it, so that it is destroyed after
    // the list.
    CompanionProviderRequestCard cards(bookingAt, false);
    NuvoPagedListOptions<CompanionBooking> options;
    // A single page with one booking and no cursor to a next one, so the store settles at a count
    // of 1.
    options.loader = [](std::optional<QString>) -> QCoro::Task<CursorPage<CompanionBooking>> {
        co_return CursorPage<CompanionBooking> { { requestCardBooking("AWAITING_PAYMENT") }, std::nullopt, false, std::nullopt };
    };
    options.keyOf = [](const CompanionBooking &booking) { return booking.id; };
    options.itemDelegate = &cards;
    NuvoPagedList<CompanionBooking> list(std::move(options));
    list.resize(440, 700);
    list.show();
    // The loader is a coroutine, so the row may not exist yet. Without this wait, index 0 and its
    // rectangle could be invalid below.
    testsupport::runUntil([&list] { return list.store().count() == 1; });
    QStringList opened;
    // Joins id and path into one string, so a single comparison covers both arguments and the
    // number of signals.
    QObject::connect(&cards, &CompanionProviderRequestCard::openRequested,
        [&opened](const QString &id, const QString &path) { opened.append(id + u' ' + path); });

    NuvoListView *view = list.listView();
    const QModelIndex first = list.model()->index(0);
    // visualRect is in viewport coordinates, the same ones the clicks on the viewport use. The
    // flag is false as in the delegate above, so this layout matches the card in the list.
    const auto layout = CompanionProviderRequestCard::layoutFor(
        view->visualRect(first), CompanionProviderRequestCardContent::of(requestCardBooking("AWAITING_PAYMENT"), false));
    // Beside the button nothing opens.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, layout.cover.center());
    EXPECT_TRUE(opened.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, layout.action.center());
    // The id is handed over raw, with its space, while the path carries it encoded.
    EXPECT_EQ(opened, QStringList { QStringLiteral("b 1 /companion/bookings/b%201/claim-progress") });
}

} // namespace
