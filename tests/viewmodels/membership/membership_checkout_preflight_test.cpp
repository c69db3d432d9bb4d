/*
 * Exercises the last check before an App Store purchase, which returns std::nullopt to go on or
 * the text that explains why it stopped. The check looks at the shown price, refreshes the display
 * catalog, compares it with what was agreed, asks for the store products and then compares again.
 * The fixture queues both kinds of read as open answers, so a test decides when each one resolves
 * and can withdraw the confirmation or change the catalog in between. For that reason the answers
 * have to be given in the order the check asks for them: catalog first, products second. The
 * closing test covers how a text is turned into the feedback the user sees.
 */
#include "api/client/api_exception.h"
#include "async/completer.h"
#include "platform/channels/platform_channel_error.h"
#include "services/payment/purchase_channel.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/membership/membership_checkout_preflight.h"
#include "viewmodels/membership/membership_display_catalog_store.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Kind = MembershipCheckoutPreflightFailureKind;

const QString kPreflightMonth = QStringLiteral("membership_month");
// The general text that several unrelated product failures are expected to share.
const QString kAppleUnavailableText = QStringLiteral("Apple 商品价格暂不可用，请稍后重试，本次未发起购买。");

// A catalog with the month plan alone. The default of 3000 minor units is the same amount as the
// "30.00" in monthlyStoreProduct(); std::nullopt leaves the plan without a price.
MembershipDisplayCatalog preflightCatalog(const QString &revision, std::optional<qint64> monthMinorUnits = 3000)
{
    MembershipDisplayCatalog catalog;
    catalog.catalogRevision = revision;
    catalog.plans = { { kPreflightMonth,
        monthMinorUnits ? std::optional(MembershipMoney::make(*monthMinorUnits, QStringLiteral("CNY"))) : std::nullopt } };
    return catalog;
}

// A store product that the check accepts for the month plan at 3000 CNY minor units. Tests copy it
// and alter one field to get a mismatch.
Json monthlyStoreProduct()
{
    return Json { { "product_id", "com.pelvorix.cobo.membership.monthly" }, { "storefront_id", "143465" },
        { "storefront_country", "CHN" }, { "currency", "CNY" }, { "price", "30.00" }, { "has_introductory_offer", false } };
}

// A display catalog store and a product list that both wait for the test's answers.
struct PreflightFixture {
    // Both loaders capture this, so a fixture has to stay where it was constructed; the tests keep
    // it as a local and do not copy or move it.
    PreflightFixture()
        : store(std::make_shared<MembershipDisplayCatalogStore>(
            [this]() -> QCoro::Task<MembershipDisplayCatalog> {
                // Counts the read, queues a Completer and returns its future, so the caller stays
                // suspended until the test resolves the queued copy.
                ++catalogReads;
                Completer<MembershipDisplayCatalog> answer;
                catalogAnswers.push_back(answer);
                return answer.future();
            },
            [] { return true; }))
        , preflight(
            [this]() -> QCoro::Task<QList<Json>> {
                ++productReads;
                Completer<QList<Json>> answer;
                productAnswers.push_back(answer);
                return answer.future();
            },
            clock)
    {
    }

    // Loads the catalog the check starts from.
    void show(MembershipDisplayCatalog catalog)
    {
        // refresh() calls the loader before it returns, so its answer is already queued when
        // answerCatalog() takes the front one. The task is run to its end only after that; the
        // other way round it would wait for an answer nobody gives.
        auto loading = store->refresh();
        answerCatalog(std::move(catalog));
        testsupport::runTask(std::move(loading));
        // The loading above is preparation, so it is taken out of the count: afterwards
        // catalogReads holds just the reads the check causes.
        catalogReads = 0;
    }
    // Takes the oldest open answer off the queue before completing it, so code resumed by the
    // completion already sees the queue without it. A read must be waiting, because front() on an
    // empty deque is undefined.
    void answerCatalog(MembershipDisplayCatalog catalog)
    {
        Completer<MembershipDisplayCatalog> next = catalogAnswers.front();
        catalogAnswers.pop_front();
        next.complete(std::move(catalog));
    }
    // Resolves the oldest catalog read with a server error of status 503, standing for a refresh
    // that could not be done.
    void failCatalog()
    {
        Completer<MembershipDisplayCatalog> next = catalogAnswers.front();
        catalogAnswers.pop_front();
        next.fail(std::make_exception_ptr(
            ApiException(ApiExceptionType::server, QStringLiteral("x"), std::nullopt, std::nullopt, 503)));
    }
    void answerProducts(QList<Json> products)
    {
        Completer<QList<Json>> next = productAnswers.front();
        productAnswers.pop_front();
        next.complete(std::move(products));
    }
    void failProducts(std::exception_ptr error)
    {
        Completer<QList<Json>> next = productAnswers.front();
        productAnswers.pop_front();
        next.fail(std::move(error));
    }
    // Passes the confirmation as a callback instead of a value, so a change of current while the
    // check is suspended is seen when it resumes.
    QCoro::Task<std::optional<QString>> check() const
    {
        return preflight.check([this] { return current; }, kPreflightMonth, store);
    }
    // Lets posted continuations run until the check waits for the product list.
    void untilProductsAsked() const
    {
        // The product read starts only after the catalog answer has travelled through the event
        // loop. Calling answerProducts() straight after answerCatalog() could find the queue
        // empty.
        testsupport::runUntil([this] { return !productAnswers.empty(); });
    }

    // Declared before preflight, which receives it in the constructor: members are initialised in
    // declaration order and destroyed in reverse, so the clock outlives its user. The queues and
    // counters stand before the store for the same reason.
    testsupport::FakeClock clock;
    bool current = true;
    int catalogReads = 0;
    int productReads = 0;
    std::deque<Completer<MembershipDisplayCatalog>> catalogAnswers;
    std::deque<Completer<QList<Json>>> productAnswers;
    std::shared_ptr<MembershipDisplayCatalogStore> store;
    MembershipCheckoutPreflight preflight;
};

TEST(MembershipCheckoutPreflightTest, AMatchingProductLetsThePurchaseGoOn)
{
    PreflightFixture fixture;
    fixture.show(preflightCatalog(QStringLiteral("rev-1")));
    auto checking = fixture.check();
    // The check has already asked for the catalog by the time check() returns, so this answer
    // needs no waiting.
    fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1")));
    fixture.untilProductsAsked();
    fixture.answerProducts({ monthlyStoreProduct() });
    EXPECT_EQ(testsupport::runTask(std::move(checking)), std::nullopt);
    // One catalog read for the whole check: the comparison after the products uses what the store
    // holds and does not load again.
    EXPECT_EQ(fixture.catalogReads, 1);
}

TEST(MembershipCheckoutPreflightTest, APlanWithoutPriceStopsBeforeAnyRead)
{
    PreflightFixture fixture;
    // With no price to agree to, the check ends before the refresh, which is why both counters
    // stay at zero.
    fixture.show(preflightCatalog(QStringLiteral("rev-1"), std::nullopt));
    EXPECT_EQ(testsupport::runTask(fixture.check()), QStringLiteral("会员价格暂不可用，请重新获取"));
    EXPECT_EQ(fixture.catalogReads, 0);
    EXPECT_EQ(fixture.productReads, 0);

    // Both obstacles are present here, a plan without price and a withdrawn confirmation, to fix
    // which text wins.
    PreflightFixture withdrawn;
    withdrawn.show(preflightCatalog(QStringLiteral("rev-1"), std::nullopt));
    withdrawn.current = false;
    EXPECT_EQ(testsupport::runTask(withdrawn.check()), MembershipCheckoutPreflight::confirmationChangedText())
        << "a withdrawn confirmation is named first";
}

TEST(MembershipCheckoutPreflightTest, TheRefreshMustConfirmTheAgreedRevisionAndPrice)
{
    {
        SCOPED_TRACE("a new revision with the same price");
        PreflightFixture fixture;
        fixture.show(preflightCatalog(QStringLiteral("rev-1")));
        auto checking = fixture.check();
        // The price is 3000 in both revisions, so the changed revision is enough to stop the
        // purchase, and it does so before the products are asked for.
        fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-2")));
        EXPECT_EQ(testsupport::runTask(std::move(checking)), MembershipCheckoutPreflight::priceUpdatedText());
        EXPECT_EQ(fixture.productReads, 0);
    }
    {
        SCOPED_TRACE("a failed refresh");
        PreflightFixture fixture;
        fixture.show(preflightCatalog(QStringLiteral("rev-1")));
        auto checking = fixture.check();
        fixture.failCatalog();
        const std::optional<QString> text = testsupport::runTask(std::move(checking));
        ASSERT_TRUE(text);
        // The check passes on the store's own message for the failed read. Since that text may
        // vary, feedbackFor() is told separately, through its last argument, that a read failed.
        EXPECT_EQ(text, fixture.store->message());
        EXPECT_EQ(MembershipCheckoutPreflight::feedbackFor(*text, QStringLiteral("CNY"), true).kind, Kind::readUnavailable);
    }
    {
        SCOPED_TRACE("the confirmation withdrawn during the refresh");
        PreflightFixture fixture;
        fixture.show(preflightCatalog(QStringLiteral("rev-1")));
        auto checking = fixture.check();
        // Withdrawn while the refresh is open. The catalog then comes back unchanged, so the
        // confirmation is the one thing left that can stop the check, and it must be asked again
        // after the wait.
        fixture.current = false;
        fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1")));
        EXPECT_EQ(testsupport::runTask(std::move(checking)), MembershipCheckoutPreflight::confirmationChangedText());
    }
}

TEST(MembershipCheckoutPreflightTest, ACatalogChangeWhileTheProductsLoadStopsThePurchase)
{
    PreflightFixture fixture;
    fixture.show(preflightCatalog(QStringLiteral("rev-1")));
    auto checking = fixture.check();
    fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1")));
    fixture.untilProductsAsked();
    // A refresh from somewhere else on the same store, while the check waits for products. It
    // moves the price from 3000 to 3300 under the same revision.
    auto elsewhere = fixture.store->refresh();
    fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1"), 3300));
    testsupport::runTask(std::move(elsewhere));
    // The product still fits the old price of 3000, so the check can notice the change only by
    // comparing the store's catalog with the agreed one once more.
    fixture.answerProducts({ monthlyStoreProduct() });
    EXPECT_EQ(testsupport::runTask(std::move(checking)), MembershipCheckoutPreflight::priceUpdatedText());
}

TEST(MembershipCheckoutPreflightTest, ProductFailuresBecomeTheirTexts)
{
    Json euro = monthlyStoreProduct();
    euro["currency"] = "EUR";
    // A row with an error fails the product read; a row with a null error completes it with the
    // listed products, none of which fits the plan. Except for the storefront change, the failing
    // reads end in the same general text, whatever was thrown.
    const struct {
        const char *name;
        std::exception_ptr error;
        QList<Json> products;
        QString expected;
    } cases[] = {
        { "a storefront change from the native side",
            std::make_exception_ptr(PlatformChannelError(PlatformChannelError::Kind::platform,
                QStringLiteral("apple_storefront_changed"), QStringLiteral("changed"))),
            {}, QStringLiteral("App Store 店面已变化，请刷新价格后重试，本次未发起购买。") },
        { "an unknown native code",
            std::make_exception_ptr(PlatformChannelError(PlatformChannelError::Kind::platform, QStringLiteral("boom"),
                QStringLiteral("boom"))),
            {}, kAppleUnavailableText },
        { "no native side",
            std::make_exception_ptr(PlatformChannelError(PlatformChannelError::Kind::missingHandler,
                QStringLiteral("missing_handler"), QStringLiteral("none"))),
            {}, kAppleUnavailableText },
        { "any other failure", std::make_exception_ptr(std::runtime_error("x")), {}, kAppleUnavailableText },
        { "no matching product", nullptr, {},
            applePurchaseBlockText(QStringLiteral("apple_product_unavailable")) },
        { "a product in another currency", nullptr, { euro },
            applePurchaseBlockText(QStringLiteral("apple_currency_unsupported")) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per row, so no open answer or catalog from the previous row is left in the
        // queues.
        PreflightFixture fixture;
        fixture.show(preflightCatalog(QStringLiteral("rev-1")));
        auto checking = fixture.check();
        fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1")));
        fixture.untilProductsAsked();
        if (c.error)
            fixture.failProducts(c.error);
        else
            fixture.answerProducts(c.products);
        const std::optional<QString> text = testsupport::runTask(std::move(checking));
        EXPECT_EQ(text, c.expected);
    }
}

TEST(MembershipCheckoutPreflightTest, ProductsThatNeverAnswerTimeOut)
{
    PreflightFixture fixture;
    fixture.show(preflightCatalog(QStringLiteral("rev-1")));
    auto checking = fixture.check();
    fixture.answerCatalog(preflightCatalog(QStringLiteral("rev-1")));
    fixture.untilProductsAsked();
    // 14,999 ms plus 1 ms bring the fake clock to 15,000 ms. The product read is left unanswered,
    // so the check can end only through its time limit, and no real time passes.
    fixture.clock.advance(std::chrono::milliseconds(14'999));
    fixture.clock.advance(std::chrono::milliseconds(1));
    const std::optional<QString> text = testsupport::runTask(std::move(checking));
    EXPECT_EQ(text, kAppleUnavailableText);
    EXPECT_EQ(MembershipCheckoutPreflight::feedbackFor(*text, QStringLiteral("CNY"), false).kind, Kind::unavailable);
}

TEST(MembershipCheckoutPreflightTest, FeedbackTakesTheFirstMatchingRule)
{
    const QString priceBlock = applePurchaseBlockText(QStringLiteral("apple_price_mismatch"));
    const QString currencyBlock = applePurchaseBlockText(QStringLiteral("apple_currency_unsupported"));
    const QString storefront = QStringLiteral("会员仅面向中国大陆 App Store 销售，本次未发起购买。");
    // Rows overlap on purpose. A failed read wins even over the price text. A currency block
    // counts as a price mismatch when the purchase is in CNY, but as unavailable for USD or an
    // unknown currency, while a price block is a mismatch even without a currency.
    const struct {
        QString message;
        std::optional<QString> currency;
        bool readFailed;
        Kind kind;
    } cases[] = {
        { MembershipCheckoutPreflight::priceUpdatedText(), QStringLiteral("CNY"), true, Kind::readUnavailable },
        { MembershipCheckoutPreflight::confirmationChangedText(), QStringLiteral("CNY"), false, Kind::confirmationChanged },
        { MembershipCheckoutPreflight::priceUpdatedText(), std::nullopt, false, Kind::confirmationChanged },
        { priceBlock, std::nullopt, false, Kind::priceMismatch },
        { currencyBlock, QStringLiteral("CNY"), false, Kind::priceMismatch },
        { currencyBlock, QStringLiteral("USD"), false, Kind::unavailable },
        { currencyBlock, std::nullopt, false, Kind::unavailable },
        { storefront, QStringLiteral("CNY"), false, Kind::unavailable },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const MembershipCheckoutPreflightFeedback feedback
            = MembershipCheckoutPreflight::feedbackFor(c.message, c.currency, c.readFailed);
        EXPECT_EQ(feedback.kind, c.kind);
        // For unavailable the message itself is passed on as the text under a fixed title.
        if (c.kind == Kind::unavailable) {
            EXPECT_EQ(feedback.title, QStringLiteral("支付检查未通过"));
            EXPECT_EQ(feedback.text, c.message);
        }
    }
    // Compares kind, title and text together: for a price mismatch the message is replaced by
    // fixed wording and does not reach the user as it came.
    EXPECT_EQ(MembershipCheckoutPreflight::feedbackFor(priceBlock, std::nullopt, false),
        (MembershipCheckoutPreflightFeedback { Kind::priceMismatch, QStringLiteral("请重新核对价格"),
            QStringLiteral("Apple 返回的价格或币种与本次购买信息不一致，请重新核对后再购买。本次未发起新的付款。") }));
}

} // namespace
