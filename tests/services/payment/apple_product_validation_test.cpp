/*
 * Checks the rules a store product has to meet before it is bought at a quoted price. Validation
 * picks the product by its id, then looks at storefront, quote, currency, offer and price, and
 * reports a refusal as a block code carried by a ClientError. The helpers build a matching product
 * and quote, and each case spoils one or two members. Price comparison and currency digits are
 * also tested on their own, since the match depends on both.
 */
#include "services/payment/apple_product_validation.h"

#include "services/payment/purchase_channel.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

const QString kValidatedMonthly = QStringLiteral("com.pelvorix.cobo.membership.monthly");

// The default price, 30.00 in a currency with two fraction digits, is the 3000 minor units that
// quotedPrice() gives by default, so the untouched pair passes.
Json validatedStoreProduct(const char *price = "30.00")
{
    return Json { { "product_id", kValidatedMonthly.toStdString() }, { "storefront_id", "143465" }, { "storefront_country", "CHN" },
        { "currency", "CNY" }, { "price", price }, { "has_introductory_offer", false } };
}

// Takes the amount as Json, so a case can pass a floating-point or unsigned 64-bit number as well
// as a plain integer.
Json quotedPrice(Json minorUnits = 3000, const char *currency = "CNY")
{
    return Json { { "minor_units", std::move(minorUnits) }, { "currency", currency } };
}

// Works on its own copy of the map. The value may have any type, which lets a case put a number
// where a text belongs.
Json productWithMember(Json map, const char *key, Json value)
{
    map[key] = std::move(value);
    return map;
}

// The block code validation fails with, or "" when it passes.
QString validationRefusalOf(const Json &quote, const QList<Json> &products)
{
    try {
        (void)validateAppleProductForPurchase(quote, kValidatedMonthly, products);
    } catch (const ClientError &error) {
        // Only an error with a block code counts as a refusal. Other client errors are thrown on,
        // so they fail the test instead of passing for an answer.
        if (const std::optional<QString> blocked = applePurchaseBlockCode(error))
            return *blocked;
        throw;
    }
    return QString();
}

TEST(AppleProductValidationTest, TheFirstBrokenRuleNamesTheBlock)
{
    Json other = validatedStoreProduct();
    other["product_id"] = "com.pelvorix.cobo.membership.yearly";
    Json noOffer = validatedStoreProduct();
    noOffer.erase("has_introductory_offer");
    // The rows also fix the order of the rules: a zero quote with USD on both sides reports the
    // quote, not the currency. Only a true boolean blocks for an introductory offer; a missing
    // member or the text "true" passes. Two products with the wanted id are refused like none, as
    // neither can be preferred.
    const struct {
        const char *name;
        Json quote;
        QList<Json> products;
        const char *code;
    } cases[] = {
        { "matching", quotedPrice(), { other, validatedStoreProduct() }, "" },
        { "no introductory offer member", quotedPrice(), { noOffer }, "" },
        { "offer not a boolean", quotedPrice(), { productWithMember(validatedStoreProduct(), "has_introductory_offer", "true") }, "" },
        { "no product", quotedPrice(), { other }, "apple_product_unavailable" },
        { "two with the id", quotedPrice(), { validatedStoreProduct(), validatedStoreProduct() }, "apple_product_unavailable" },
        { "blank storefront", quotedPrice(), { productWithMember(validatedStoreProduct(), "storefront_id", "   ") }, "apple_storefront_unavailable" },
        { "storefront not a text", quotedPrice(), { productWithMember(validatedStoreProduct(), "storefront_id", 143465) }, "apple_storefront_unavailable" },
        { "empty country", quotedPrice(), { productWithMember(validatedStoreProduct(), "storefront_country", "") }, "apple_storefront_unavailable" },
        { "United States", quotedPrice(), { productWithMember(validatedStoreProduct(), "storefront_country", "USA") }, "apple_storefront_unsupported" },
        { "lower-case country", quotedPrice(), { productWithMember(validatedStoreProduct(), "storefront_country", "chn") }, "apple_storefront_unsupported" },
        { "zero quote, wrong currency too", quotedPrice(0, "USD"), { productWithMember(validatedStoreProduct(), "currency", "USD") }, "apple_quote_invalid" },
        { "fractional quote", quotedPrice(3000.0), { validatedStoreProduct() }, "apple_quote_invalid" },
        { "quote not a map", Json("3000"), { validatedStoreProduct() }, "apple_quote_invalid" },
        // Past the signed 64-bit integers the native purchase takes its expected price in.
        { "quote beyond the channel's integers", quotedPrice(Json(9223372036854775808ULL)),
            { validatedStoreProduct("92233720368547758.08") }, "apple_quote_invalid" },
        { "largest quote the channel carries", quotedPrice(Json(9223372036854775807ULL)),
            { validatedStoreProduct("92233720368547758.07") }, "" },
        { "product in USD", quotedPrice(), { productWithMember(validatedStoreProduct(), "currency", "USD") }, "apple_currency_unsupported" },
        { "quote in USD", quotedPrice(3000, "USD"), { validatedStoreProduct() }, "apple_currency_unsupported" },
        { "introductory offer", quotedPrice(), { productWithMember(validatedStoreProduct(), "has_introductory_offer", true) }, "apple_product_unavailable" },
        { "other price", quotedPrice(), { validatedStoreProduct("30.5") }, "apple_price_mismatch" },
        { "price not a text", quotedPrice(), { productWithMember(validatedStoreProduct(), "price", 30) }, "apple_price_mismatch" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validationRefusalOf(c.quote, c.products), QString::fromLatin1(c.code));
    }
    // The result is the product with the wanted id, unchanged, even when another product comes
    // before it in the list.
    EXPECT_EQ(validateAppleProductForPurchase(quotedPrice(), kValidatedMonthly, { other, validatedStoreProduct() }), validatedStoreProduct());
}

TEST(AppleProductValidationTest, PricesCompareExactlyInMinorUnits)
{
    // A price is plain ASCII digits, with at least one on each side of a point if there is one.
    // Leading zeros and extra trailing zeros do not count, so 030.00 and 30.000 equal 3000, while
    // 30.001 does not. Signs, spaces, grouping commas and currency symbols are refused even where
    // the amount would agree, and an empty text is not zero.
    const struct {
        const char *price;
        qint64 minorUnits;
        bool same;
    } cases[] = {
        { "30", 3000, true }, { "30.0", 3000, true }, { "30.00", 3000, true }, { "030.00", 3000, true },
        { "30.000", 3000, true }, { "30.5", 3050, true }, { "30.50", 3050, true }, { "0.01", 1, true },
        { "30.001", 3000, false }, { "3000", 3000, false }, { "30.5", 3000, false }, { "30.", 3000, false },
        { ".30", 30, false }, { "¥30", 3000, false }, { "+30", 3000, false }, { "-30", -3000, false },
        { "3,000", 300000, false }, { " 30", 3000, false }, { "30 ", 3000, false }, { "３０", 3000, false },
        { "", 0, false },
        // Far past any machine integer: compared in digits, no overflow makes it equal.
        { "18446744073709551616.16", 1616, false }, { "92233720368547758.07", std::numeric_limits<qint64>::max(), true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.price);
        EXPECT_EQ(appleDisplayPriceMatches(Json(c.price), Json(c.minorUnits), Json("CNY")), c.same);
    }
    // Currency codes are case-sensitive.
    EXPECT_FALSE(appleDisplayPriceMatches(Json("30"), Json(3000), Json("cny")));
    EXPECT_FALSE(appleDisplayPriceMatches(Json("30"), Json(3000), Json("XQQ"))) << "a code without known digits";
    // The types count as well: 3000.0 is a floating-point value, and in the next check the price
    // is a number instead of a text. Both are refused although the amounts agree.
    EXPECT_FALSE(appleDisplayPriceMatches(Json("30"), Json(3000.0), Json("CNY")));
    EXPECT_FALSE(appleDisplayPriceMatches(Json(30), Json(3000), Json("CNY")));
    EXPECT_TRUE(appleDisplayPriceMatches(Json("3000"), Json(3000), Json("JPY"))) << "no fraction digits";
    EXPECT_FALSE(appleDisplayPriceMatches(Json("3000.5"), Json(3000), Json("JPY")));
    // Three fraction digits: 1.234 is 1234 minor units, where a fixed factor of 100 would fail.
    EXPECT_TRUE(appleDisplayPriceMatches(Json("1.234"), Json(1234), Json("KWD")));
}

TEST(AppleProductValidationTest, FractionDigitsComeFromTheLocaleData)
{
    EXPECT_EQ(currencyFractionDigits(QStringLiteral("CNY")), 2);
    EXPECT_EQ(currencyFractionDigits(QStringLiteral("USD")), 2);
    EXPECT_EQ(currencyFractionDigits(QStringLiteral("JPY")), 0);
    EXPECT_EQ(currencyFractionDigits(QStringLiteral("KWD")), 3);
    // An unknown code gives no value rather than a default of 2, so a price in it cannot match by
    // accident.
    EXPECT_EQ(currencyFractionDigits(QStringLiteral("XQQ")), std::nullopt);
}

} // namespace
