#include "services/payment/purchase_channel.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <utility>

namespace {

struct PurchaseBlockText {
    const char *code;
    const char *message;
};

// The default (the storefront could not be confirmed) first, then the codes a message is looked up for.
constexpr std::array<PurchaseBlockText, 9> kPurchaseBlockTexts { {
    { "apple_storefront_unavailable", "暂时无法确认 App Store 店面，请稍后重试，本次未发起购买。" },
    { "apple_storefront_unsupported", "会员仅面向中国大陆 App Store 销售，本次未发起购买。" },
    { "apple_storefront_changed", "App Store 店面已变化，请刷新价格后重试，本次未发起购买。" },
    { "apple_currency_unsupported", "会员仅支持人民币（CNY）支付，本次未发起购买。" },
    { "apple_price_mismatch", "Apple 商品价格与本次报价不一致，请刷新后重试，本次未发起购买。" },
    { "apple_quote_invalid", "本次购买报价暂不可用，请刷新后重试，本次未发起购买。" },
    { "apple_product_unavailable", "Apple 商品暂不可用，请稍后重试，本次未发起购买。" },
    { "apple_purchase_not_started", "本次未发起 Apple 购买，请稍后重试。" },
    { "apple_purchase_cancelled", "已取消本次购买。" },
} };

// Ends the disabled stream from the event loop; gone with the listening, so its callback never runs after.
class EndedPurchaseChannelListening final : public PurchaseChannelListening {
public:
    explicit EndedPurchaseChannelListening(PurchaseChannelAdapter::DoneListener onDone)
    {
        QTimer::singleShot(0, &m_context, [done = std::move(onDone)] {
            if (done)
                done();
        });
    }

private:
    QObject m_context;
};

QCoro::Task<void> refuseDisabledPurchaseStep()
{
    throw PaymentUnavailableException();
    co_return;
}

} // namespace

PaymentUnavailableException::PaymentUnavailableException()
    : ClientError(ClientError::Domain::Membership, ClientError::Kind::State,
          QStringLiteral("Payment module is not implemented; sales are disabled"), false)
{
}

ApplePurchaseBlockedException::ApplePurchaseBlockedException(QString code)
    : ClientError(ClientError::Domain::Membership, ClientError::Kind::State, messageFor(code), true)
    , m_code(std::move(code))
{
}

QString ApplePurchaseBlockedException::messageFor(const QString &code)
{
    for (const PurchaseBlockText &text : kPurchaseBlockTexts) {
        if (code == QLatin1String(text.code))
            return QString::fromUtf8(text.message);
    }
    return QString::fromUtf8(kPurchaseBlockTexts.front().message);
}

bool ApplePurchaseBlockedException::recognizes(const QString &code)
{
    for (const PurchaseBlockText &text : kPurchaseBlockTexts) {
        if (code == QLatin1String(text.code))
            return true;
    }
    return false;
}

ApplePurchasePendingException::ApplePurchasePendingException()
    : ClientError(ClientError::Domain::Membership, ClientError::Kind::State,
          QStringLiteral("The App Store holds the purchase for approval"), false)
{
}

std::unique_ptr<PurchaseChannelListening> DisabledPurchaseChannelAdapter::observe(
    ObservationListener onObservation, DoneListener onDone) const
{
    (void)onObservation;
    return std::make_unique<EndedPurchaseChannelListening>(std::move(onDone));
}

QCoro::Task<void> DisabledPurchaseChannelAdapter::launch(PurchaseLaunchAuthorization authorization) const
{
    (void)authorization;
    return refuseDisabledPurchaseStep();
}

QCoro::Task<void> DisabledPurchaseChannelAdapter::restorePurchases(QString operationId) const
{
    (void)operationId;
    return refuseDisabledPurchaseStep();
}

QCoro::Task<void> DisabledPurchaseChannelAdapter::manage() const
{
    return refuseDisabledPurchaseStep();
}
