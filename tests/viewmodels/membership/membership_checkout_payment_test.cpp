/*
 * Drives the checkout's payment path from a button press to the dialog that ends it, over a fake
 * server, a display catalog store and a preflight whose App Store products the test supplies.
 * buildCheckout() wires these together and, on iOS, also runs the purchase check and gives the
 * agreement, so a test starts right before pay(). Because the product answer can be held back, a
 * test can change something while a run is waiting. Outcomes are read from the recorded dialogs
 * and from how many quote and intent requests the server received.
 */
#include "membership_purchase_controller_fixture.h"

#include "platform/channels/platform_channel_error.h"
#include "services/payment/purchase_coordinator_fixture.h"
#include "viewmodels/membership/membership_checkout_dialogs.h"
#include "viewmodels/membership/membership_checkout_preflight.h"
#include "viewmodels/membership/membership_checkout_state.h"
#include "viewmodels/membership/membership_display_catalog_store.h"
#include "viewmodels/membership/membership_purchase_controller_availability.h"
#include "viewmodels/membership/membership_purchase_controller_checkout.h"
#include "viewmodels/membership/membership_purchase_controller_reads.h"

#include <gtest/gtest.h>

namespace {

using namespace purchasecontrollertest;

const QString kPaymentQuotePath = QStringLiteral("/api/v1/payments/purchase-quotes");
const QString kPaymentIntentPath = QStringLiteral("/api/v1/payments/purchase-intents");

// One plan at revision cat-1 and, by default, 1800 CNY, the figures the quote reply carries too.
// Passing std::nullopt keeps the plan but leaves it without a price.
MembershipDisplayCatalog paymentDisplayCatalog(std::optional<qint64> monthMinorUnits = 1800)
{
    return { QStringLiteral("cat-1"),
        { { QStringLiteral("membership_month"),
            monthMinorUnits ? std::optional(MembershipMoney::make(*monthMinorUnits, QStringLiteral("CNY"))) : std::nullopt } } };
}

// A checkout on iOS that may buy, over a display catalog that matches the quote; the App Store products and the
// dialogs answer as the test says.
struct CheckoutPaymentFixture : PurchaseControllerFixture {
    // Read by the display store's loader at the time of each load, so a new value shows up with
    // the next refresh and not before.
    std::optional<qint64> displayMinorUnits = 1800;
    int productReads = 0;
    // A test that lets pay() reach the product read must set this first: calling an empty
    // std::function throws std::bad_function_call.
    std::function<QCoro::Task<QList<Json>>()> products;
    QList<MembershipCheckoutDialog> dialogs;
    std::shared_ptr<MembershipDisplayCatalogStore> display;
    std::shared_ptr<MembershipCheckoutState> checkout;

    CheckoutPaymentFixture()
    {
        // An allowed, paid quote that agrees with paymentDisplayCatalog() in plan, revision and
        // price, so a disagreement in these tests comes from what the test itself changes.
        net.server.on(QStringLiteral("POST"), kPaymentQuotePath, [](const RecordedRequest &) {
            return FakeResponse::envelope(Json { { "quote_id", "q-1" }, { "expires_at", "2024-01-01T00:15:00Z" },
                { "product_id", "membership_month" }, { "channel", "apple_iap" }, { "catalog_revision", "cat-1" },
                { "mode", "paid" }, { "allowed", true }, { "legal_versions", Json { { "terms", "t-3" }, { "privacy", "p-2" } } },
                { "price", Json { { "minor_units", 1800 }, { "currency", "CNY" } } }, { "trial_eligibility", "ineligible" } });
        });
    }

    void buildCheckout(MembershipPlatform platform = MembershipPlatform::ios)
    {
        // The switch, the channel and the server replies are in place before build() and the first
        // refresh, so the controller's first reads already see a user who may buy.
        purchaseSwitch = true;
        channel = std::make_shared<paymenttest::LaunchingPurchaseChannel>();
        statusReply["purchase_eligible"] = true;
        catalogReply = sellingCatalog(true, sellingPlan("membership_month", 1, true));
        build(true, platform);
        run(controller->initializeOriginal());
        run(controller->reads().refresh());
        display = std::make_shared<MembershipDisplayCatalogStore>(
            [this]() -> QCoro::Task<MembershipDisplayCatalog> { co_return paymentDisplayCatalog(displayMinorUnits); },
            [] { return true; });
        run(display->refresh());
        checkout = std::make_shared<MembershipCheckoutState>(std::nullopt, [this] { return scope.identity; });
        checkout->setController(controller);
        checkout->setStore(display);
        checkout->setPreflight(std::make_shared<MembershipCheckoutPreflight>(
            [this]() -> QCoro::Task<QList<Json>> {
                // Counted before the answer is asked for, so a test can wait for productReads to
                // reach 1 while the answer is still open.
                ++productReads;
                return products();
            },
            clock));
        // Records the dialog and answers at once with std::nullopt, so no run is left waiting for
        // a user.
        checkout->setDialogPresenter([this](MembershipCheckoutDialog dialog) -> QCoro::Task<std::optional<QString>> {
            dialogs.append(std::move(dialog));
            co_return std::nullopt;
        });
        // The agreement follows the check, once a quote has been asked for. Other platforms skip
        // both steps.
        if (platform == MembershipPlatform::ios) {
            run(controller->checkout().checkPurchase());
            controller->checkout().setAgreements(true);
        }
    }
    [[nodiscard]] int quotes() const { return net.server.requestCount(QStringLiteral("POST"), kPaymentQuotePath); }
    [[nodiscard]] int intents() const { return net.server.requestCount(QStringLiteral("POST"), kPaymentIntentPath); }
};

TEST_F(CheckoutPaymentFixture, AStorefrontBlockEndsInOneDialogAndNoPurchase)
{
    buildCheckout();
    ASSERT_TRUE(controller->availability().canPurchase()) << controller->availability().purchaseUnavailableReason().value_or(QString()).toStdString();
    Completer<QList<Json>> answer;
    // The lambda holds a copy of the Completer; failing the test's own copy later resolves the
    // future handed out here.
    products = [answer]() -> QCoro::Task<QList<Json>> { return answer.future(); };
    auto first = checkout->pay(false);
    // Lets the first run get as far as the open product read, so the second press below lands in
    // the middle of it.
    testsupport::runUntil([this] { return productReads == 1; });
    EXPECT_TRUE(checkout->state().working);
    auto second = checkout->pay(false);
    answer.fail(std::make_exception_ptr(PlatformChannelError(
        PlatformChannelError::Kind::platform, QStringLiteral("apple_storefront_changed"), QStringLiteral("x"))));
    // Both runs are finished before anything is counted, so an extra dialog or product read from
    // the second press would be noticed.
    run(std::move(first));
    run(std::move(second));
    EXPECT_EQ(productReads, 1) << "the second press found the run working";
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("支付检查未通过"));
    EXPECT_EQ(dialogs[0].text, QStringLiteral("App Store 店面已变化，请刷新价格后重试，本次未发起购买。"));
    EXPECT_EQ(dialogs[0].primaryLabel, QStringLiteral("我知道了"));
    EXPECT_FALSE(dialogs[0].secondaryLabel);
    EXPECT_EQ(intents(), 0);
    EXPECT_FALSE(checkout->state().working);
    EXPECT_FALSE(controller->context().checkoutConfirmation) << "the confirmation is released";
}

TEST_F(CheckoutPaymentFixture, ADisplayPriceChangeWhileTheProductsLoadStopsThePurchase)
{
    buildCheckout();
    Completer<QList<Json>> answer;
    products = [answer]() -> QCoro::Task<QList<Json>> { return answer.future(); };
    auto paying = checkout->pay(false);
    testsupport::runUntil([this] { return productReads == 1; });
    // The price moves from 1800 to 1900 after the run has begun, while the revision stays cat-1.
    displayMinorUnits = 1900;
    run(display->refresh());
    // An empty product list would stop the purchase by itself. The title expected below shows that
    // the changed display price is what gets reported.
    answer.complete({});
    run(std::move(paying));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("请重新确认购买"));
    EXPECT_EQ(intents(), 0);
}

TEST_F(CheckoutPaymentFixture, ACheckWithoutADisplayPriceAsksForNoQuote)
{
    buildCheckout();
    // buildCheckout() has already run one check, so the quote counts below are compared with this
    // number rather than with zero.
    const int quoted = quotes();
    displayMinorUnits = std::nullopt;
    // The test does not refresh the store itself: checkPurchase() rereads the display catalog,
    // finds no price and stops before the quote request.
    run(checkout->checkPurchase());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("支付暂未完成"));
    ASSERT_TRUE(display->message()) << "the store names the missing price";
    EXPECT_EQ(dialogs[0].text, *display->message());
    EXPECT_EQ(quotes(), quoted);

    displayMinorUnits = 1800;
    run(checkout->checkPurchase());
    EXPECT_EQ(quotes(), quoted + 1) << "with the price shown, the controller checks again";
}

TEST_F(CheckoutPaymentFixture, OffIosNothingIsPaidOrAsked)
{
    // products stays unset here; productReads would still reveal a run that got that far, as it is
    // raised before products is called.
    buildCheckout(MembershipPlatform::windows);
    run(checkout->pay(false));
    run(checkout->pay(true));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(productReads, 0);
    EXPECT_FALSE(checkout->state().mainActionEnabled);
    EXPECT_EQ(intents(), 0);
}

} // namespace
