/*
 * Checks a booking card in three stages: the texts and flags derived from a booking, the click
 * areas and signals of its list delegate, and the pixels of a standalone card. One helper builds
 * the booking, and each case changes just the fields it is about. The layout computed by the
 * delegate links the last two stages, since its rectangles tell where to click and which pixels to
 * read.
 */
#include "api/companion/companion_booking.h"
#include "components/companion/companion_booking_card_content.h"
#include "components/common/image_loader_scope.h"
#include "components/companion/companion_booking_card_delegate.h"
#include "components/companion/companion_bookings_list_row.h"
#include "platform/images/scripted_image_loader.h"
#include "support/run_task.h"

#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

// Values are chosen to expose the formatting: the slash in b/1 must become %2F in paths, the tags
// in the title must stay as text, and 12300 and 8000 minor units read ¥123.00 and ¥80.00. The
// start, 16:00 UTC on 31 December 2024, is midnight in Beijing on 1 January 2025, so the year
// turns over too.
CompanionBooking companionCardBooking(QString status, QString role, QStringList actions = {})
{
    CompanionBooking booking;
    booking.id = QStringLiteral("b/1");
    booking.productTitle = QStringLiteral("<b>乐园</b>一日陪玩");
    booking.status = std::move(status);
    booking.viewerRole = std::move(role);
    booking.allowedActions = std::move(actions);
    booking.adults = 2;
    booking.payableMinor = 12300;
    booking.providerIncomeMinor = 8000;
    booking.startAt = Instant::fromDateTime(QDateTime(QDate(2024, 12, 31), QTime(16, 0), Qt::UTC));
    return booking;
}

TEST(CompanionBookingCardTest, ContentFollowsTheViewerTheStatusAndTheAllowedActions)
{
    // The viewer is the buyer here, yet with claim among the allowed actions the card must show
    // the service pay and lead to the request page.
    CompanionBooking request = companionCardBooking(QStringLiteral("MATCHING"), QStringLiteral("buyer"), { QStringLiteral("claim") });
    CompanionBooking awaiting = companionCardBooking(QStringLiteral("AWAITING_PAYMENT"), QStringLiteral("buyer"));
    CompanionBooking paid = companionCardBooking(QStringLiteral("COMPLETED"), QStringLiteral("buyer"));
    paid.paidMinor = 9900;
    paid.children = 1;
    CompanionBooking unpaid = companionCardBooking(QStringLiteral("COMPLETED"), QStringLiteral("buyer"));
    CompanionBooking heldBuyer = companionCardBooking(QStringLiteral("CANDIDATE_HELD"), QStringLiteral("buyer"), { QStringLiteral("messages") });
    heldBuyer.providerName = QStringLiteral("小安");
    // Only the role differs from the buyer's copy, so the changes in amount, action text and staff
    // row come from the role alone.
    CompanionBooking heldStaff = heldBuyer;
    heldStaff.viewerRole = QStringLiteral("provider");

    const struct {
        const char *name;
        // The table keeps references, so the bookings above must live as long as it does.
        const CompanionBooking &booking;
        QString amountLine;
        QString action;
        QString target;
        bool pending;
        bool staffRow;
        bool confirmStaff;
    } cases[] = {
        { "open request", request, QStringLiteral("约定服务报酬 ¥80.00"), QStringLiteral("查看需求"),
            QStringLiteral("/companion/requests/b%2F1"), true, false, false },
        { "awaiting payment", awaiting, QStringLiteral("预计费用 ¥123.00"), QStringLiteral("查看详情"),
            QStringLiteral("/companion/bookings/b%2F1"), true, false, false },
        { "paid", paid, QStringLiteral("累计实付 ¥99.00"), QStringLiteral("查看详情"), QStringLiteral("/companion/bookings/b%2F1"), false,
            false, false },
        { "no paid amount", unpaid, QStringLiteral("服务费用 ¥123.00"), QStringLiteral("查看详情"),
            QStringLiteral("/companion/bookings/b%2F1"), false, false, false },
        { "held, buyer", heldBuyer, QStringLiteral("预计费用 ¥123.00"), QStringLiteral("查看人员"),
            QStringLiteral("/companion/bookings/b%2F1"), true, true, true },
        { "held, staff", heldStaff, QStringLiteral("约定服务报酬 ¥80.00"), QStringLiteral("查看进度"),
            QStringLiteral("/companion/bookings/b%2F1"), true, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CompanionBookingCardContent content = CompanionBookingCardContent::of(c.booking);
        EXPECT_EQ(content.amountLine, c.amountLine);
        EXPECT_EQ(content.actionText, c.action);
        EXPECT_EQ(content.target, c.target);
        EXPECT_EQ(content.pendingStatus, c.pending);
        EXPECT_EQ(content.staffRow, c.staffRow);
        EXPECT_EQ(content.confirmStaff, c.confirmStaff);
        EXPECT_EQ(content.time, QStringLiteral("2025-01-01 00:00（北京时间）"));
    }
    // Children are mentioned only when there are some: 2 adults give one part, 2 adults and 1
    // child give two parts joined by a dot.
    EXPECT_EQ(CompanionBookingCardContent::of(awaiting).party, QStringLiteral("2位成人"));
    EXPECT_EQ(CompanionBookingCardContent::of(paid).party, QStringLiteral("2位成人 · 1位儿童"));
    EXPECT_EQ(CompanionBookingCardContent::of(request).title, QStringLiteral("<b>乐园</b>一日陪玩"));
}

TEST(CompanionBookingCardTest, ButtonsOpenTheTargetAndTheMessagesAndANarrowCardStacksThem)
{
    CompanionBooking booking = companionCardBooking(QStringLiteral("CANDIDATE_HELD"), QStringLiteral("buyer"), { QStringLiteral("messages") });
    booking.providerName = QStringLiteral("小安");
    // One empty cell is enough to get a valid index, because the lookup ignores it and returns the
    // same booking each time. The lookup holds a reference, so booking must outlive the delegates.
    QStandardItemModel model(1, 1);
    const QModelIndex index = model.index(0, 0);
    const auto bookingAt = [&booking](const QModelIndex &) { return &booking; };
    for (const bool showActions : { true, false }) {
        SCOPED_TRACE(showActions);
        CompanionBookingCardDelegate delegate(bookingAt, showActions);
        QStringList opened;
        QStringList messages;
        QObject::connect(&delegate, &CompanionBookingCardDelegate::openRequested, [&](const QString &path) { opened << path; });
        QObject::connect(&delegate, &CompanionBookingCardDelegate::messagesRequested, [&](const QString &path) { messages << path; });
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 440, delegate.sizeHint(option, index).height());
        // These rectangles place the clicks below; at width 440 the card must not be narrow, while
        // at 300 further down it must be.
        const CompanionBookingCardDelegate::Layout layout = delegate.layoutFor(option.rect, CompanionBookingCardContent::of(booking));
        EXPECT_FALSE(layout.narrow);
        EXPECT_TRUE(layout.staff.isValid());
        // Sends a bare left-button release, without a press, straight to the delegate. The call
        // goes through QAbstractItemDelegate, where editorEvent() is public, and its result tells
        // whether the delegate consumed the event.
        const auto click = [&](QPoint at) {
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            return static_cast<QAbstractItemDelegate &>(delegate).editorEvent(&release, &model, option, index);
        };
        if (showActions) {
            ASSERT_TRUE(layout.action.isValid());
            EXPECT_EQ(layout.action.y(), layout.amount.y());
            EXPECT_TRUE(click(layout.action.center()));
            EXPECT_TRUE(click(layout.messages.center()));
            EXPECT_EQ(opened, QStringList { QStringLiteral("/companion/bookings/b%2F1") });
            EXPECT_EQ(messages, QStringList { QStringLiteral("/companion/bookings/b%2F1/messages") });
        } else {
            EXPECT_FALSE(layout.action.isValid());
            // Without actions the release has to stay unhandled, so the call returns false and no
            // path is opened.
            EXPECT_FALSE(click(layout.amount.center()));
            EXPECT_TRUE(opened.isEmpty());
        }
    }
    CompanionBookingCardDelegate narrow(bookingAt, true);
    const CompanionBookingCardDelegate::Layout stacked
        = narrow.layoutFor(QRect(0, 0, 300, 1000), CompanionBookingCardContent::of(booking));
    EXPECT_TRUE(stacked.narrow);
    EXPECT_GT(stacked.action.y(), stacked.amount.bottom());
    EXPECT_GT(stacked.badge.y(), stacked.cover.bottom());
}

// The card draws the booking's cover and the staff member's avatar through the image loader of its view; an
// address that is not "https" keeps the painted landscape and is never asked for.
TEST(CompanionBookingCardTest, TheCoverAndTheStaffAvatarComeThroughTheImageLoader)
{
    // Declared before the cards, so it outlives each one it is attached to in the loop.
    ScriptedImageLoader loader;
    QImage cover(120, 80, QImage::Format_ARGB32);
    cover.fill(QColor(200, 30, 30));
    QImage avatar(60, 60, QImage::Format_ARGB32);
    avatar.fill(QColor(20, 40, 210));
    loader.images.insert(QStringLiteral("https://img.example.com/cover.png"), cover);
    loader.images.insert(QStringLiteral("https://img.example.com/su.png"), avatar);

    CompanionBooking booking = companionCardBooking(QStringLiteral("BOOKED"), QStringLiteral("buyer"));
    booking.providerName = QStringLiteral("苏苏");
    booking.providerProfile = CompanionProviderSummary {};
    booking.providerProfile->avatarUrl = QStringLiteral("https://img.example.com/su.png");
    const struct {
        const char *coverUrl;
        bool loaded;
    } cases[] = { { "https://img.example.com/cover.png", true }, { "http://img.example.com/cover.png", false } };
    for (const auto &each : cases) {
        SCOPED_TRACE(each.coverUrl);
        // The loader is shared by both passes; without clearing, the cover request of the https
        // pass would count against the http one.
        loader.requests.clear();
        booking.coverImageUrl = QString::fromLatin1(each.coverUrl);
        CompanionBookingCardView card(booking);
        ImageLoaderScope::attach(&card, &loader);
        card.resize(440, card.heightForWidth(440));
        card.show();
        // Used only to compute rectangles, with the actions off; nothing is painted with it. The
        // pixel reads hold as long as the card lays itself out the same way for the same
        // rectangle.
        const CompanionBookingCardDelegate probe([&booking](const QModelIndex &) { return &booking; }, false);
        const CompanionBookingCardDelegate::Layout layout = probe.layoutFor(card.rect(), CompanionBookingCardContent::of(booking));
        ASSERT_TRUE(layout.staff.contains(layout.avatar));
        const QPoint avatarAt = layout.avatar.center();
        // Waits for the avatar because it loads in both passes, while the http cover has no
        // arrival to wait for.
        testsupport::runUntil([&] {
            const QImage shown = card.grab().toImage();
            return shown.pixelColor(avatarAt) == QColor(20, 40, 210);
        });
        const QImage shown = card.grab().toImage();
        // Compares two booleans, so the http pass also fails if the cover's red does appear.
        EXPECT_EQ(shown.pixelColor(layout.cover.center()) == QColor(200, 30, 30), each.loaded);
        // Only the cover's address contains the word searched for; the avatar's ends in su.png, so
        // its request is not counted.
        bool askedForCover = false;
        for (const ScriptedImageLoader::Request &request : loader.requests)
            askedForCover = askedForCover || request.address.contains(QStringLiteral("cover"));
        EXPECT_EQ(askedForCover, each.loaded);
    }
}

} // namespace
