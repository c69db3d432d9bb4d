// On-site contacts in the real app against the local platform: 林小雨 names her friend 陈一舟, whom she calls by a
// remark of her own, as on-site contact of a booking from its actions (found by that remark), and 陈一舟 accepts an invitation on "/companion/delegates" and opens the booking.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_booking.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_delegate_picker.h"
#include "components/companion/companion_friend_row.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_delegates_page.h"
#include "stores/companion/companion_read_providers.h"
#include "utils/json_read.h"

#include <QLineEdit>

#include <algorithm>

namespace e2e {
namespace {

class CompanionDelegatesJourneyTest : public CompanionJourneyTest {
protected:
    Json bookingOnPlatform(const QString &id, const QString &token)
    {
        return platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + id, nullptr, token).value("data", Json::object());
    }
};

TEST_F(CompanionDelegatesJourneyTest, TheBuyerNamesAFriendAsOnSiteContact)
{
    // She calls 陈一舟 "表哥" (set from another device of hers before this one starts).
    const QString buyer = signedInToken(kFirstPhone);
    const QString preferences = QStringLiteral("/api/v1/me/friends/10002/conversation_preferences");
    const qint64 version = JsonRead::lenientInt(
        JsonRead::lenientObject(platformRequest("GET", preferences, nullptr, buyer), "data"), "version", 0);
    const Json remarked = platformRequest("PUT", preferences, Json { { "conversation_remark", "表哥" } }, buyer,
        { { "If-Match", QByteArray::number(version) } });
    ASSERT_EQ(JsonRead::lenientInt(remarked, "code", -1), 0) << remarked.dump();
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    auto *page = openPage<CompanionDelegatesPage>(QStringLiteral("/companion/delegates"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("暂无授权邀请")); });

    // The booking page: the primary action in its bar, the others in its body.
    const QString id = QStringLiteral("cb-6204");
    auto *actions = openPage<CompanionBookingDetailPage>(AppRoutes::companionBookingPath(id));
    ASSERT_TRUE(actions);
    waitFor([&] { return named(actions, QStringLiteral("companion-action-delegate")) != nullptr; });
    EXPECT_TRUE(named(actions, QStringLiteral("companion-action-cancel")));
    EXPECT_TRUE(named(actions, QStringLiteral("companion-action-change")));
    QPushButton *primary = named(actions, QStringLiteral("companion-action-start_code"));
    ASSERT_TRUE(primary);
    screenshot(QStringLiteral("companion-booking-actions-in-page"));

    tap(named(actions, QStringLiteral("companion-action-delegate")));
    waitFor([&] { return window->findChild<CompanionDelegatePicker *>() != nullptr; });
    auto *picker = window->findChild<CompanionDelegatePicker *>();
    waitFor([&] { return named(picker, QStringLiteral("delegate-friend-10002")) != nullptr; });
    // The staff member is no friend to choose even where they are a friend of the buyer.
    EXPECT_FALSE(named(picker, QStringLiteral("delegate-friend-10006")));
    // Each row draws its friend's avatar through the app's image loader.
    waitFor([&] {
        const QList<CompanionFriendRow *> rows = picker->findChildren<CompanionFriendRow *>();
        return !rows.isEmpty() && std::all_of(rows.cbegin(), rows.cend(), [](const CompanionFriendRow *row) {
            return !row->isVisible() || row->showsPicture();
        });
    });
    screenshot(QStringLiteral("companion-delegate-picker-friends"));
    // Her remark finds him and is the name the row shows.
    auto *search = picker->findChild<QLineEdit *>();
    ASSERT_TRUE(search);
    search->setText(QStringLiteral("表哥"));
    waitFor([&] {
        QPushButton *row = named(picker, QStringLiteral("delegate-friend-10002"));
        return row && row->text().contains(QStringLiteral("表哥")) && !named(picker, QStringLiteral("delegate-friend-10003"));
    });
    tap(named(picker, QStringLiteral("delegate-friend-10002")));
    waitFor([&] { return named(picker, QStringLiteral("companion-delegate-next"))->isEnabled(); });
    screenshot(QStringLiteral("companion-delegate-picker"));
    tap(named(picker, QStringLiteral("companion-delegate-next")));
    NuvoAlertDialog *confirm = openDialogNamed<NuvoAlertDialog>(QStringLiteral("companion-delegate-confirm"));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(showsText(confirm, QStringLiteral("表哥")));
    screenshot(QStringLiteral("companion-delegate-confirm"), { .sizes = { QSize(440, 844) } });
    tap(button(confirm, QStringLiteral("确认邀请")));

    waitFor([&] { return bookingOnPlatform(id, buyer).value("delegate_grant_id", Json()).is_string(); });
    const Json invited = bookingOnPlatform(id, buyer);
    EXPECT_EQ(invited["allowed_actions"][3], "revoke_delegate");
    const Json grants = platformRequest("GET", QStringLiteral("/api/v1/companion/delegate-grants"), nullptr,
        signedInToken(kSecondPhone))["data"]["items"];
    bool pending = false;
    for (const Json &grant : grants)
        pending = pending || (grant["id"] == invited["delegate_grant_id"] && grant["status"] == "pending");
    EXPECT_TRUE(pending);
}

TEST_F(CompanionDelegatesJourneyTest, TheFriendAcceptsOnTheDelegatesPage)
{
    start();
    signInToHome(kSecondPhone, kSamplePassword);
    auto *page = openPage<CompanionDelegatesPage>(QStringLiteral("/companion/delegates"));
    ASSERT_TRUE(page);
    // The grant's panel on screen (the list before a reload may linger until it is deleted).
    const auto grantPanel = [&](const char *grant) -> CompanionPanel * {
        for (CompanionPanel *panel : page->findChildren<CompanionPanel *>(QStringLiteral("companion-delegate-grant-") + QLatin1String(grant)))
            if (panel->isVisible())
                return panel;
        return nullptr;
    };
    waitFor([&] { return grantPanel("dg-6209") != nullptr; });
    EXPECT_TRUE(showsText(grantPanel("dg-6209"), QStringLiteral("林小雨邀请你作为现场联系人")));
    EXPECT_TRUE(named(grantPanel("dg-6205"), QStringLiteral("companion-delegate-open")));
    EXPECT_TRUE(showsText(grantPanel("dg-6212"), QStringLiteral("授权已失效或已拒绝")));
    EXPECT_FALSE(named(grantPanel("dg-6212"), QStringLiteral("companion-delegate-accept")));
    screenshot(QStringLiteral("companion-delegates"));

    tap(named(grantPanel("dg-6209"), QStringLiteral("companion-delegate-accept")));
    waitFor([&] { return grantPanel("dg-6209") && named(grantPanel("dg-6209"), QStringLiteral("companion-delegate-open")); });
    EXPECT_FALSE(page->scaffold()->bannerShown());
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6209"), signedInToken(kSecondPhone))["viewer_role"], "delegate");
    screenshot(QStringLiteral("companion-delegates-accepted"));

    tap(named(grantPanel("dg-6209"), QStringLiteral("companion-delegate-open")));
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/companion/bookings/cb-6209"); });
}

} // namespace
} // namespace e2e
