/*
 * Checks when the checkout section takes an agreement or a plan and what such a change discards,
 * and which reason the availability section gives for a closed purchase entry. Checkout tests act
 * through setAgreements and selectPlan, then compare context fields and the publish count. A
 * generation number in the context moves on with each change that invalidates a captured
 * confirmation. The availability test only asks, so there the publish count must stay at zero.
 */
#include "viewmodels/membership/membership_purchase_controller_sections_fixture.h"

#include "viewmodels/membership/membership_purchase_controller_checkout.h"

#include <gtest/gtest.h>

// The checkout and availability sections of the purchase controller, each over the context alone.
namespace {

using namespace purchasesectionstest;

// An agreement needs a catalog, readable terms of the catalog's exact versions, the session the
// context was built for and no running action. A refused one leaves the flag false and publishes
// nothing.
TEST(MembershipPurchaseControllerCheckoutSectionTest, AnAgreementIsTakenOnlyOverReadableTermsOfTheCurrentSession)
{
    struct Case {
        const char *name;
        bool catalog;
        MembershipTextMap readable;
        bool otherSession;
        bool actionRunning;
        bool taken;
    };
    // Terms are compared by name and version, not by position, so this order is accepted as well.
    const MembershipTextMap reordered { { QStringLiteral("privacy"), QStringLiteral("p-2") },
        { QStringLiteral("terms"), QStringLiteral("t-3") } };
    // One outdated version is enough to refuse: the catalog asks for terms t-3 and this map has
    // t-2, although the privacy version matches.
    const MembershipTextMap older { { QStringLiteral("terms"), QStringLiteral("t-2") },
        { QStringLiteral("privacy"), QStringLiteral("p-2") } };
    const Case cases[] = {
        { "the shipped terms", true, kSectionsShippedTerms, false, false, true },
        { "the same terms in another order", true, reordered, false, false, true },
        { "older shipped terms", true, older, false, false, false },
        { "no catalog read", false, kSectionsShippedTerms, false, false, false },
        { "another session", true, kSectionsShippedTerms, true, false, false },
        { "while an action runs", true, kSectionsShippedTerms, false, true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        MembershipPurchaseControllerCheckout checkout(f.context, {});
        // Without a catalog the readable terms are still set, so the refusal comes from the
        // missing catalog and not from missing terms.
        if (c.catalog)
            f.readCatalog(c.readable);
        else
            f.context.readableLegalVersions = c.readable;
        f.context.actionRunning = c.actionRunning;
        if (c.otherSession)
            f.liveSession.identity.userId = QStringLiteral("u2");

        checkout.setAgreements(true);
        EXPECT_EQ(f.context.agreementsAccepted, c.taken);
        EXPECT_EQ(f.published, c.taken ? 1 : 0);
    }
}

// Goes through refused changes first and accepted ones afterwards, on one fixture, so the publish
// count at the end covers both.
TEST(MembershipPurchaseControllerCheckoutSectionTest, WithdrawingOrChangingThePlanDropsTheConfirmationAndTheQuote)
{
    ControllerSectionsFixture f;
    MembershipPurchaseControllerCheckout checkout(f.context, {});
    f.readCatalog(kSectionsShippedTerms);
    checkout.setAgreements(true);
    ASSERT_TRUE(f.context.agreementsAccepted);
    auto confirmation = std::make_shared<MembershipCheckoutConfirmation>();
    // Put in place directly instead of through a checkout. The local pointer is kept so that it
    // can be offered again after the context has dropped its own.
    f.context.checkoutConfirmation = confirmation;
    // An unknown plan code, or any code while an action runs, changes nothing.
    const qint64 generation = f.context.confirmationGeneration;
    checkout.selectPlan(QStringLiteral("membership_week"));
    f.context.actionRunning = true;
    // A code that is accepted a few lines further down, so the running action alone is what stops
    // it here.
    checkout.selectPlan(QStringLiteral("membership_year"));
    f.context.actionRunning = false;
    EXPECT_EQ(f.context.selectedCycle, QStringLiteral("membership_month"));
    // An unchanged generation means that a confirmation captured earlier still counts.
    EXPECT_EQ(f.context.confirmationGeneration, generation);
    EXPECT_TRUE(f.context.agreementsAccepted);

    // The catalog of the fixture lists only the monthly plan, yet the yearly code is taken.
    // Selecting checks the code, not whether the catalog offers it.
    checkout.selectPlan(QStringLiteral("membership_year"));
    EXPECT_EQ(f.context.selectedCycle, QStringLiteral("membership_year"));
    EXPECT_FALSE(f.context.agreementsAccepted);
    EXPECT_FALSE(f.context.checkoutConfirmation);
    EXPECT_FALSE(f.context.quote);
    EXPECT_GT(f.context.confirmationGeneration, generation);
    // The caller still holds the object, so holding it is not enough; the section must judge it by
    // what the context has now.
    EXPECT_FALSE(checkout.isCheckoutConfirmationCurrent(confirmation));

    checkout.setAgreements(true);
    // Taken after the second agreement, so the rise checked below is due to the withdrawal alone.
    const qint64 agreed = f.context.confirmationGeneration;
    checkout.setAgreements(false);
    EXPECT_FALSE(f.context.agreementsAccepted);
    EXPECT_GT(f.context.confirmationGeneration, agreed) << "a confirmation captured before is no longer current";
    // The four are the first agreement, the yearly plan, the second agreement and its withdrawal.
    // The two refused plan selections add nothing.
    EXPECT_EQ(f.published, 4) << "each change that took publishes once";
}

// Several conditions fail in most cases and only the first is named. The session comes before the
// missing catalog, a refresh before the running action, and sales being off is reached only with a
// current catalog.
TEST(MembershipPurchaseControllerAvailabilitySectionTest, ANewPurchaseNamesTheFirstReasonItCannotBeEntered)
{
    struct Case {
        const char *name;
        std::function<void(ControllerSectionsFixture &)> arrange;
        std::optional<QString> reason;
    };
    // Sets the platform and the module's switch together, which is what takes a case past those
    // two reasons to the later ones.
    const auto ios = [](ControllerSectionsFixture &f) {
        f.context.platform = MembershipPlatform::ios;
        f.context.purchaseEnabled = [] { return true; };
    };
    const Case cases[] = {
        { "another session",
            [&](ControllerSectionsFixture &f) {
                ios(f);
                f.liveSession.identity.userId = QStringLiteral("u2");
            },
            QStringLiteral("请登录当前购买归属账号后重试") },
        { "signed out", [&](ControllerSectionsFixture &f) { ios(f); f.context.signedIn = false; },
            QStringLiteral("请登录当前购买归属账号后重试") },
        { "this desktop", [](ControllerSectionsFixture &) {},
            QStringLiteral("当前平台仅展示会员信息，会员购买仅支持 iOS 客户端") },
        { "the module's switch off",
            [](ControllerSectionsFixture &f) { f.context.platform = MembershipPlatform::ios; },
            QStringLiteral("新购能力尚未就绪，请刷新或核对服务端销售配置") },
        { "a refresh runs",
            [&](ControllerSectionsFixture &f) {
                ios(f);
                f.context.refreshing = true;
                // A refresh sets both flags in this case, and the more exact refresh text must win
                // over the general one for an action.
                f.context.actionRunning = true;
            },
            QStringLiteral("正在刷新商品与会员状态") },
        { "an action runs", [&](ControllerSectionsFixture &f) { ios(f); f.context.actionRunning = true; },
            QStringLiteral("正在处理购买，请稍候") },
        { "no catalog", ios, QStringLiteral("商品信息读取失败，请刷新重试") },
        { "a stale catalog",
            [&](ControllerSectionsFixture &f) {
                ios(f);
                f.readCatalog(kSectionsShippedTerms);
                // Set after readCatalog so that a catalog is present but out of date. It gets the
                // same text as a missing one.
                f.context.catalogCurrent = false;
            },
            QStringLiteral("商品信息读取失败，请刷新重试") },
        { "sales off", [&](ControllerSectionsFixture &f) { ios(f); f.readCatalog(kSectionsShippedTerms); },
            QStringLiteral("服务端暂未开放新购，请稍后重试") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControllerSectionsFixture f;
        c.arrange(f);
        EXPECT_EQ(f.availability->purchaseEntryUnavailableReason(), c.reason);
        EXPECT_EQ(f.published, 0) << "answers publish nothing";
    }
}

} // namespace
