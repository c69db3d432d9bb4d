/*
 * Checks a native store product against the server's quote before a purchase and refuses it with a
 * code at the first mismatch. The checks run from finding the product, through storefront, quote,
 * currency and offer, to the price itself. Prices are compared as digit strings: the display text
 * is scaled by the currency's fraction digits and set against the quoted minor units, which avoids
 * floating-point rounding. The fraction digits come from Qt's locale data and are remembered per
 * currency code.
 */
#include "services/payment/apple_product_validation.h"

#include "services/payment/purchase_channel.h"
#include "utils/json_read.h"

#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>

namespace {

[[noreturn]] void refuseAppleProduct(const char *code)
{
    throw applePurchaseBlockedError(QString::fromLatin1(code));
}

bool appleProductHasText(const Json &map, const char *key)
{
    return JsonRead::stringOrNone(map, key).has_value();
}

QString appleProductText(const Json &map, const char *key)
{
    return JsonRead::stringOrNone(map, key).value_or(QString());
}

// Above 0 and within the 64-bit signed integers the StoreKit channel carries the expected price in.
bool isPositiveMinorUnits(const Json &value)
{
    // A value that does not read as an integer gives none and is refused together with zero and
    // negative amounts.
    const std::optional<qint64> units = JsonRead::integerOrNone(value);
    return units && *units > 0;
}

// The fraction digits of one locale's own currency, from how it writes zero in that currency.
std::optional<int> localeCurrencyFractionDigits(const QLocale &locale)
{
    // Writes zero with a neutral currency sign and counts the digits behind the last decimal
    // point. "0,00 ¤" with a comma as the point gives 2, since counting stops at the space; a text
    // without a point gives 0.
    const QString written = locale.toCurrencyString(0.0, QStringLiteral("\u00a4"));
    const QString point = locale.decimalPoint();
    const qsizetype at = written.lastIndexOf(point);
    if (point.isEmpty() || at < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = at + point.size(); i < written.size() && written.at(i).isDigit(); ++i)
        ++digits;
    return digits;
}

} // namespace

std::optional<int> currencyFractionDigits(const QString &currencyCode)
{
    // Unknown codes are stored too, as none, so the scan over the locales is not repeated for
    // them.
    static QHash<QString, std::optional<int>> known;
    const auto cached = known.constFind(currencyCode);
    if (cached != known.cend())
        return *cached;
    std::optional<int> digits;
    // The first locale that uses the currency decides, even if others write it differently.
    for (const QLocale &locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.currencySymbol(QLocale::CurrencyIsoCode) == currencyCode) {
            digits = localeCurrencyFractionDigits(locale);
            break;
        }
    }
    known.insert(currencyCode, digits);
    return digits;
}

bool appleDisplayPriceMatches(const Json &displayPrice, const Json &minorUnits, const Json &currency)
{
    const std::optional<QString> display = JsonRead::stringOrNone(displayPrice);
    const std::optional<QString> currencyText = JsonRead::stringOrNone(currency);
    const std::optional<qint64> units = JsonRead::integerOrNone(minorUnits);
    if (!display || !currencyText || !units)
        return false;
    static const QRegularExpression currencyCode(QStringLiteral("^[A-Z]{3}$"));
    const QString &code = *currencyText;
    if (!currencyCode.match(code).hasMatch())
        return false;
    const std::optional<int> digits = currencyFractionDigits(code);
    if (!digits || *digits < 0 || *digits > 3)
        return false;
    static const QRegularExpression plainDecimal(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?$"));
    const QRegularExpressionMatch parts = plainDecimal.match(*display);
    if (!parts.hasMatch())
        return false;
    // Trailing zeros carry no value, so with two digits "30.500" shrinks to "5" and is padded back
    // to "50". "30.505" keeps three digits and is refused rather than rounded.
    QString fraction = parts.captured(2);
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (fraction.size() > *digits)
        return false;
    fraction = fraction.leftJustified(*digits, u'0');
    // The whole number of minor units as digits; both sides without leading zeros.
    QString total = parts.captured(1) + fraction;
    // Removes leading zeros to match how the integer is printed: "0.50" becomes "050" and then
    // "50". A text of zeros alone has no such digit and becomes "0".
    const qsizetype firstNonZero = total.indexOf(QRegularExpression(QStringLiteral("[1-9]")));
    total = firstNonZero < 0 ? QStringLiteral("0") : total.mid(firstNonZero);
    return total == QString::number(*units);
}

Json validateAppleProductForPurchase(const Json &quotePrice, const QString &productId, const QList<Json> &products)
{
    const auto sameId = [&productId](const Json &product) {
        return JsonRead::stringOrNone(product, "product_id") == productId;
    };
    // Duplicates are refused like a missing product, because it would be unclear which one is
    // sold. A count of exactly one also means the search below finds an element.
    if (std::count_if(products.cbegin(), products.cend(), sameId) != 1)
        refuseAppleProduct("apple_product_unavailable");
    const Json &product = *std::find_if(products.cbegin(), products.cend(), sameId);
    if (!appleProductHasText(product, "storefront_id") || appleProductText(product, "storefront_id").trimmed().isEmpty()
        || !appleProductHasText(product, "storefront_country") || appleProductText(product, "storefront_country").isEmpty())
        refuseAppleProduct("apple_storefront_unavailable");
    if (appleProductText(product, "storefront_country") != QLatin1String("CHN"))
        refuseAppleProduct("apple_storefront_unsupported");
    const Json &quotedUnits = JsonRead::fieldOrNull(quotePrice, "minor_units");
    // The units must be positive before the price comparison, which by itself would accept "0"
    // against 0.
    if (!isPositiveMinorUnits(quotedUnits))
        refuseAppleProduct("apple_quote_invalid");
    if (!appleProductHasText(product, "currency") || appleProductText(product, "currency") != QLatin1String("CNY") || !appleProductHasText(quotePrice, "currency")
        || appleProductText(quotePrice, "currency") != QLatin1String("CNY"))
        refuseAppleProduct("apple_currency_unsupported");
    if (JsonRead::lenientTrueOnly(product, "has_introductory_offer"))
        refuseAppleProduct("apple_product_unavailable");
    // A price of "30" in CNY becomes "30" plus "00", so it passes against 3000 minor units and
    // fails against 30.
    if (!appleDisplayPriceMatches(
            JsonRead::fieldOrNull(product, "price"), quotedUnits, JsonRead::fieldOrNull(product, "currency")))
        refuseAppleProduct("apple_price_mismatch");
    return product;
}
