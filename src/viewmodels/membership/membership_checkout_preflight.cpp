/*
 * Decides, just before money moves, whether the agreed display price still stands and matches the
 * App Store product. check() fixes the price and revision on show, refreshes the store and hands
 * over to checkAppleProduct(), which loads the products under a time limit and validates them. An
 * empty answer lets the purchase go on, and a text refuses it. feedbackFor() later sorts these
 * texts by comparing them, so they also serve as codes. The caller's stillCurrent is asked again
 * after both waits.
 */
#include "viewmodels/membership/membership_checkout_preflight.h"

#include "async/with_timeout.h"
#include "platform/channels/platform_channel_error.h"
#include "services/payment/apple_product_validation.h"
#include "services/payment/apple_storekit_transport.h"
#include "services/payment/membership_store_kit_providers.h"
#include "services/payment/purchase_channel.h"
#include "utils/clock.h"
#include "viewmodels/membership/membership_display_catalog_store.h"


// Keeps only the address of the clock, so the clock must outlive this object.
MembershipCheckoutPreflight::MembershipCheckoutPreflight(ProductLoader loadProducts, Clock &clock)
    : m_loadProducts(std::move(loadProducts))
    , m_clock(&clock)
{
}

// feedbackFor() recognises this refusal by comparing the text, so both sides must take it from
// here.
QString MembershipCheckoutPreflight::confirmationChangedText()
{
    return QStringLiteral("购买信息已变化，请重新确认");
}

QString MembershipCheckoutPreflight::priceUpdatedText()
{
    return QStringLiteral("会员价格已更新，请核对最新价格后重新继续");
}

// An unknown plan gives no product id, and check() then refuses before anything is loaded.
std::optional<QString> MembershipCheckoutPreflight::appleProductIdFor(const QString &planCode)
{
    if (planCode == QLatin1String(kMembershipMonthPlan))
        return QStringLiteral("com.pelvorix.cobo.membership.monthly");
    if (planCode == QLatin1String(kMembershipQuarterPlan))
        return QStringLiteral("com.pelvorix.cobo.membership.quarterly");
    if (planCode == QLatin1String(kMembershipYearPlan))
        return QStringLiteral("com.pelvorix.cobo.membership.yearly");
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> MembershipCheckoutPreflight::check(
    std::function<bool()> stillCurrent, QString planCode, std::shared_ptr<MembershipDisplayCatalogStore> store) const
{
    // The revision and price agreed on are those the store shows as the check starts; they hold for the whole check.
    const std::optional<MembershipDisplayCatalog> agreedCatalog = store->state().catalog;
    const std::optional<MembershipMoney> agreedPrice
        = agreedCatalog ? agreedCatalog->priceFor(planCode) : std::nullopt;
    const std::optional<QString> productId = appleProductIdFor(planCode);
    if (!stillCurrent())
        co_return confirmationChangedText();
    if (!agreedCatalog || !agreedPrice || !productId)
        co_return QStringLiteral("会员价格暂不可用，请重新获取");
    const QString revision = agreedCatalog->catalogRevision;
    co_await store->refresh();
    // Asked again because the refresh suspends, and the user may have changed the selection or
    // left meanwhile.
    if (!stillCurrent())
        co_return confirmationChangedText();
    if (store->state().error)
        co_return store->message();
    // The revision counts as well as the price, so the store is asked about the exact catalog the
    // user saw.
    if (!store->matchesPrice(planCode, revision, agreedPrice))
        co_return priceUpdatedText();
    // The references passed here point into this coroutine's frame, which stays alive because it
    // waits for the inner check to end.
    co_return co_await checkAppleProduct(stillCurrent, planCode, *productId, revision, *agreedPrice, store);
}

QCoro::Task<std::optional<QString>> MembershipCheckoutPreflight::checkAppleProduct(
    const std::function<bool()> &stillCurrent, const QString &planCode, const QString &productId,
    const QString &revision, const MembershipMoney &agreed, const std::shared_ptr<MembershipDisplayCatalogStore> &store) const
{
    // Every failure from here on is a text; none is passed on.
    std::optional<QString> blocked;
    try {
        // A copy in the coroutine frame keeps the loader and its captures alive until the products
        // have arrived.
        const auto loadProducts = m_loadProducts;
        const QList<Json> products
            = co_await withTimeout(loadProducts(), *m_clock, kProductTimeLimit, QStringLiteral("App Store products"));
        if (!stillCurrent())
            co_return confirmationChangedText();
        // The store may have changed while Apple was answering. A read error is reported as such,
        // not as a new price.
        if (!store->matchesPrice(planCode, revision, agreed))
            co_return store->state().error ? store->message() : std::optional(priceUpdatedText());
        const Json price { { "minor_units", agreed.minorUnits }, { "currency", agreed.currency.toStdString() } };
        (void)validateAppleProductForPurchase(price, productId, products);
        co_return std::nullopt;
    } catch (const ClientError &error) {
        // Only recognised purchase blocks keep their own text. Other errors, including those
        // caught below, leave blocked empty and end in the general refusal.
        if (applePurchaseBlockCode(error))
            blocked = error.message();
    } catch (const PlatformChannelError &error) {
        if (isApplePurchaseBlockCode(error.code()))
            blocked = applePurchaseBlockText(error.code());
    } catch (...) {
    }
    co_return blocked.value_or(QStringLiteral("Apple 商品价格暂不可用，请稍后重试，本次未发起购买。"));
}

MembershipCheckoutPreflightFeedback MembershipCheckoutPreflight::feedbackFor(
    const QString &message, const std::optional<QString> &currency, bool readFailed)
{
    using Kind = MembershipCheckoutPreflightFailureKind;
    // Tested first, since after a failed read the message says nothing reliable about the price.
    if (readFailed)
        return { Kind::readUnavailable, QStringLiteral("暂时无法读取购买信息"),
            QStringLiteral("暂时无法读取购买条件，请稍后重新核对。本次尚未发起新的付款。") };
    if (message == confirmationChangedText() || message == priceUpdatedText())
        return { Kind::confirmationChanged, QStringLiteral("请重新确认购买"),
            QStringLiteral("套餐、价格或协议已变化。请重新核对，并阅读勾选同意后再购买。") };
    const bool priceBlock = message == applePurchaseBlockText(QStringLiteral("apple_price_mismatch"));
    // An unsupported currency counts as a mismatch only when the purchase itself is in CNY. With a
    // USD purchase, or no known currency, the same message falls through to the last case, which
    // shows it unchanged and offers no new check.
    const bool currencyBlock = currency == QStringLiteral("CNY")
        && message == applePurchaseBlockText(QStringLiteral("apple_currency_unsupported"));
    if (priceBlock || currencyBlock)
        return { Kind::priceMismatch, QStringLiteral("请重新核对价格"),
            QStringLiteral("Apple 返回的价格或币种与本次购买信息不一致，请重新核对后再购买。本次未发起新的付款。") };
    return { Kind::unavailable, QStringLiteral("支付检查未通过"), message };
}

constinit const Provider<std::shared_ptr<const MembershipCheckoutPreflight>> membershipCheckoutPreflightProvider(
    "membershipCheckoutPreflightProvider", [](Ref &ref) -> std::shared_ptr<const MembershipCheckoutPreflight> {
        // Watched rather than read once, so a replaced channel leads to a new preflight built on
        // it.
        const std::shared_ptr<MembershipStoreKitChannel> channel = ref.watch(membershipStoreKitChannelProvider);
        auto transport = std::make_shared<AppleStoreKitTransport>(*channel);
        // The transport borrows the channel: the reads hold both.
        return std::make_shared<const MembershipCheckoutPreflight>(
            [channel, transport]() -> QCoro::Task<QList<Json>> {
                (void)channel;
                return transport->products();
            },
            Clock::system());
    });
