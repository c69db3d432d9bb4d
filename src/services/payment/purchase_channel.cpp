/*
 * Builds the payment errors, reads them back, and supplies a purchase adapter that refuses every
 * step. A blocked purchase travels as one number, PaymentFailure::blocked plus the row of its text
 * code in kPurchaseBlockTexts, and applePurchaseBlockCode() turns that number back into the text
 * code. The row order is therefore part of the error codes, and row 0 doubles as the fallback for
 * unknown codes.
 */
#include "services/payment/purchase_channel.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <utility>

namespace {

// The code is compared as Latin-1, while the message must be decoded as UTF-8.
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
        // A zero timer fires from the event loop and not inside the constructor, so the caller of
        // observe() holds its listening before onDone runs. Without a running event loop onDone is
        // not called.
        QTimer::singleShot(0, &m_context, [done = std::move(onDone)] {
            if (done)
                done();
        });
    }

private:
    // The timer's context: destroying it with the listening cancels a call that has not yet fired.
    QObject m_context;
};

QCoro::Task<void> refuseDisabledPurchaseStep()
{
    throw paymentUnavailableError();
    // Never reached, but it makes this function a coroutine. The error is thus kept in the task
    // and appears when the task is awaited, not when launch(), restorePurchases() or manage() is
    // called.
    co_return;
}

} // namespace

ClientError paymentUnavailableError()
{
    return ClientError(ClientError::Domain::Payment, ClientError::Kind::State,
        QStringLiteral("Payment module is not implemented; sales are disabled"), false)
        .withCode(qint64(PaymentFailure::unavailable));
}

// "apple_price_mismatch" is row 4 and gives blocked + 4. An unknown code gives blocked + 0, which
// later reads back as "apple_storefront_unavailable", so the original text is lost.
ClientError applePurchaseBlockedError(const QString &code)
{
    std::size_t index = 0;
    while (index < kPurchaseBlockTexts.size() && code != QLatin1String(kPurchaseBlockTexts[index].code))
        ++index;
    if (index == kPurchaseBlockTexts.size())
        index = 0;
    return ClientError(ClientError::Domain::Payment, ClientError::Kind::State,
        QString::fromUtf8(kPurchaseBlockTexts[index].message), true)
        .withCode(qint64(PaymentFailure::blocked) + qint64(index));
}

// Falls back to the first message for an unknown code, so the result alone does not show whether
// the code was known; isApplePurchaseBlockCode() does.
QString applePurchaseBlockText(const QString &code)
{
    for (const PurchaseBlockText &text : kPurchaseBlockTexts) {
        if (code == QLatin1String(text.code))
            return QString::fromUtf8(text.message);
    }
    return QString::fromUtf8(kPurchaseBlockTexts.front().message);
}

bool isApplePurchaseBlockCode(const QString &code)
{
    for (const PurchaseBlockText &text : kPurchaseBlockTexts) {
        if (code == QLatin1String(text.code))
            return true;
    }
    return false;
}

std::optional<QString> applePurchaseBlockCode(const ClientError &error)
{
    // Only offsets 0 to 8 name a row: blocked + 4 gives "apple_price_mismatch", blocked + 9 gives
    // none. The domain is checked too, because other domains may use the same numbers.
    const qint64 index = error.code() - qint64(PaymentFailure::blocked);
    if (error.domain() != ClientError::Domain::Payment || index < 0 || index >= qint64(kPurchaseBlockTexts.size()))
        return std::nullopt;
    return QString::fromLatin1(kPurchaseBlockTexts[std::size_t(index)].code);
}

std::optional<QString> applePurchaseBlockCode(const std::exception_ptr &error)
{
    // Rethrowing a null pointer is undefined, so it is answered first. Exceptions other than
    // ClientError give no code.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &failure) {
        return applePurchaseBlockCode(failure);
    } catch (...) {
    }
    return std::nullopt;
}

ClientError applePurchasePendingError()
{
    return ClientError(ClientError::Domain::Payment, ClientError::Kind::State,
        QStringLiteral("The App Store holds the purchase for approval"), false)
        .withCode(qint64(PaymentFailure::pending));
}

ClientError paymentFormatError(PaymentFailure failure, const QString &message)
{
    return ClientError(ClientError::Domain::Payment, ClientError::Kind::Format, message, false).withCode(qint64(failure));
}

// Asks about a single code, whereas blocked errors spread over nine; to recognise any of those,
// use applePurchaseBlockCode().
bool isPaymentFailure(const ClientError &error, PaymentFailure failure)
{
    return error.isCode(ClientError::Domain::Payment, qint64(failure));
}

bool isPaymentFailure(const std::exception_ptr &error, PaymentFailure failure)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ClientError &failed) {
        return isPaymentFailure(failed, failure);
    } catch (...) {
    }
    return false;
}

std::optional<QString> paymentFailureLogName(const ClientError &error)
{
    if (error.domain() != ClientError::Domain::Payment)
        return std::nullopt;
    // Must come before the switch, since the codes from blocked + 1 to blocked + 8 belong to rows
    // of the table and not to the blocked enumerator.
    if (applePurchaseBlockCode(error))
        return QStringLiteral("ApplePurchaseBlockedException");
    switch (PaymentFailure(error.code())) {
    case PaymentFailure::unavailable:
        return QStringLiteral("PaymentUnavailableException");
    case PaymentFailure::pending:
        return QStringLiteral("ApplePurchasePendingException");
    case PaymentFailure::invalidRestoreReply:
        return QStringLiteral("(anonymous namespace)::InvalidRestoreReply");
    case PaymentFailure::invalidAssociationAcknowledgement:
        return QStringLiteral("(anonymous namespace)::InvalidAssociationAcknowledgement");
    // Row 0 shares this value and was already answered above. Numbers without an enumerator also
    // end in no name.
    case PaymentFailure::blocked:
        break;
    }
    return std::nullopt;
}

std::unique_ptr<PurchaseChannelListening> DisabledPurchaseChannelAdapter::observe(
    ObservationListener onObservation, DoneListener onDone) const
{
    (void)onObservation;
    // The observation listener is dropped, so the caller hears only that the stream has ended.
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
