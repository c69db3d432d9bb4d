/*
 * Checks the readers that turn JSON values into Qt and C++ types, with tables that pin how each
 * reader treats every kind of input. The readers fall into families: lenient ones return a
 * fallback, optional ones return nothing, and strict or typed ones throw an error naming the
 * field. Many come in two forms, one taking a record and a key and one taking the value itself,
 * and the tables by JSON type hold both forms to the same result. Several readers differ in just
 * one or two rows, so a change to shared parsing code shows up here as a changed cell.
 */
#include "utils/json_read.h"

#include "utils/instant.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

TEST(JsonReadTest, ToIntTable)
{
    // Numbers are truncated towards zero, so -7.9 gives -7, while a text must be a whole decimal
    // integer once trimmed: "7.0" is refused although the number 7.0 is accepted. The range is
    // checked before any cast. As a double, -2^63 fits exactly, but 2^63 is one past the maximum,
    // so the upper bound has to be exclusive. The largest unsigned value must be refused and not
    // wrap to -1.
    const struct {
        Json value;
        std::optional<qint64> expected;
    } cases[] = {
        { 7, 7 },
        { 7.9, 7 },
        { -7.9, -7 },
        { Json::parse("3.0"), 3 },
        { "7", 7 },
        { " 7 ", 7 },
        { "\xE3\x80\x80"
          "7\xEF\xBB\xBF",
            7 }, // U+3000 and U+FEFF around
        { "+12", 12 },
        { "-0", 0 },
        { "0", 0 },
        { "7a", std::nullopt },
        { "7.0", std::nullopt },
        { "", std::nullopt },
        { "-", std::nullopt },
        { "1 2", std::nullopt },
        { "\xEF\xBC\x97", std::nullopt }, // full-width 7
        { "9223372036854775807", kMax },
        { "9223372036854775808", std::nullopt },
        { "-9223372036854775808", kMin },
        { "-9223372036854775809", std::nullopt },
        { std::numeric_limits<quint64>::max(), std::nullopt },
        { 1e30, std::nullopt },
        { -9223372036854775808.0, kMin },
        { 9223372036854775808.0, std::nullopt },
        { std::nan(""), std::nullopt },
        { std::numeric_limits<double>::infinity(), std::nullopt },
        { nullptr, std::nullopt },
        { true, std::nullopt },
        { Json::array({ 7 }), std::nullopt },
        { Json::object(), std::nullopt },
    };
    for (const auto &c : cases) {
        // The library dumps NaN and infinity as null, so those rows look like the null row in a
        // failure trace.
        SCOPED_TRACE(c.value.dump());
        EXPECT_EQ(JsonRead::toInt(c.value), c.expected);
    }
}

TEST(JsonReadTest, ToIntOfField)
{
    // The JSON library makes an object of a braced list when each element is a pair starting with
    // a string. That is why arrays in these tests are built with Json::array.
    const Json object = { { "code", "0" }, { "n", nullptr } };
    EXPECT_EQ(JsonRead::toInt(object, "code"), 0);
    EXPECT_EQ(JsonRead::toInt(object, "n"), std::nullopt);
    EXPECT_EQ(JsonRead::toInt(object, "missing"), std::nullopt);
    // A record that is no object has no fields. The last line uses a string equal to the key,
    // which must not be taken for a match.
    EXPECT_EQ(JsonRead::toInt(Json::array({ 1 }), "code"), std::nullopt);
    EXPECT_EQ(JsonRead::toInt(Json("code"), "code"), std::nullopt);
}

TEST(JsonReadTest, TextFormTable)
{
    // A double is written with the fewest digits that read back as the same value, and a whole one
    // keeps ".0", which tells 3.0 from 3. Exponents start at 1e21 and below 0.000001, so 1e20 is
    // written out in full and 1e-7 is not. Negative zero keeps its sign. A string stands without
    // quotes at the top level but is quoted inside an array or object, where the text is JSON.
    const struct {
        Json value;
        const char *expected;
    } cases[] = {
        { Json::parse("3"), "3" },
        { Json::parse("3.0"), "3.0" },
        { 7.9, "7.9" },
        { -0.5, "-0.5" },
        { 0.1 + 0.2, "0.30000000000000004" },
        { 123.456, "123.456" },
        { 1e20, "100000000000000000000.0" },
        { 1e21, "1e+21" },
        { 1.5e300, "1.5e+300" },
        { 0.000001, "0.000001" },
        { 1e-7, "1e-7" },
        { 1.25e-10, "1.25e-10" },
        { -0.0, "-0.0" },
        { 0.0, "0.0" },
        { std::nan(""), "NaN" },
        { std::numeric_limits<double>::infinity(), "Infinity" },
        { -std::numeric_limits<double>::infinity(), "-Infinity" },
        { std::numeric_limits<quint64>::max(), "18446744073709551615" },
        { kMin, "-9223372036854775808" },
        { "abc", "abc" },
        { "", "" },
        { "\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87" },
        { true, "true" },
        { false, "false" },
        { nullptr, "null" },
        { Json::parse(R"({"b":1,"a":[1,2.0,"x"]})"), R"({"b":1,"a":[1,2.0,"x"]})" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(JsonRead::textForm(c.value), QString::fromUtf8(c.expected));
    }
}

TEST(JsonReadTest, OptionalText)
{
    // A blank text is still a text and comes back untouched. Null and absent both give nothing,
    // and a number is turned into its text.
    const Json object = { { "message", "  " }, { "trace_id", nullptr }, { "traceId", 42 } };
    EXPECT_EQ(JsonRead::optionalText(object, "message"), QStringLiteral("  "));
    EXPECT_EQ(JsonRead::optionalText(object, "trace_id"), std::nullopt);
    EXPECT_EQ(JsonRead::optionalText(object, "traceId"), QStringLiteral("42"));
    EXPECT_EQ(JsonRead::optionalText(object, "absent"), std::nullopt);
}

TEST(JsonReadTest, LenientScalars)
{
    // One record serves the integer, double and flag readers, so the same field can be valid for
    // one and refused by another: "yes" is a flag but no number, and "float" is truncated by one
    // reader and kept whole by the other.
    const Json record = Json::parse(R"({
        "int": 7, "intText": " 12 ", "float": 7.9, "bad": "x", "null": null, "list": [1],
        "one": 1, "oneFloat": 1.0, "oneText": "1", "trueText": "true", "yes": true,
        "zero": 0, "zeroText": "0", "falseText": "false", "no": false, "two": 2, "TRUE": "TRUE",
        "dText": " -2.5e3 ", "nanText": "NaN", "infText": "inf", "hugeText": "1e400", "hexText": "0x10",
        "dotText": ".5"
    })");

    EXPECT_EQ(JsonRead::lenientInt(record, "int", -1), 7);
    EXPECT_EQ(JsonRead::lenientInt(record, "intText", -1), 12);
    EXPECT_EQ(JsonRead::lenientInt(record, "float", -1), 7);
    // The fallback -1 does not occur in the record, so getting it back proves that the value was
    // refused. True is not read as 1.
    for (const char *key : { "bad", "null", "list", "absent", "yes" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(JsonRead::lenientInt(record, key, -1), -1);
    }

    // Texts are trimmed and may use an exponent or begin with a dot. Names such as NaN and inf are
    // refused, as is 1e400, which no finite double can hold, so a value that is present can be
    // used in arithmetic without a further check.
    const struct {
        const char *key;
        std::optional<double> number;
    } doubles[] = {
        { "int", 7.0 }, { "float", 7.9 }, { "dText", -2500.0 }, { "intText", 12.0 }, { "dotText", 0.5 },
        { "bad", std::nullopt }, { "null", std::nullopt }, { "yes", std::nullopt }, { "nanText", std::nullopt },
        { "infText", std::nullopt }, { "hugeText", std::nullopt }, { "hexText", std::nullopt },
        { "absent", std::nullopt },
    };
    for (const auto &c : doubles) {
        SCOPED_TRACE(c.key);
        const std::optional<double> number = JsonRead::toDouble(JsonRead::fieldOrNull(record, c.key));
        // This must be an ASSERT: the lines after it read both optionals on the strength of this
        // one comparison.
        ASSERT_EQ(number.has_value(), c.number.has_value());
        if (number)
            EXPECT_DOUBLE_EQ(*number, *c.number);
    }

    // The fallback is the opposite of the expected answer here and in the next loop, so a reader
    // that merely returned its fallback would fail.
    for (const char *key : { "one", "oneFloat", "oneText", "trueText", "yes" }) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(JsonRead::lenientBool(record, key, false));
    }
    for (const char *key : { "zero", "zeroText", "falseText", "no" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(JsonRead::lenientBool(record, key, true));
    }
    // Asking with both fallbacks shows that these values decide nothing. Case matters for this
    // reader: "TRUE" is not recognised, although "true" is.
    for (const char *key : { "two", "TRUE", "bad", "null", "list", "absent" }) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(JsonRead::lenientBool(record, key, true));
        EXPECT_FALSE(JsonRead::lenientBool(record, key, false));
    }
}

TEST(JsonReadTest, LenientTextsAndContainers)
{
    const Json record = Json::parse(R"({
        "name": "Ann", "id": 12, "score": 3.0, "flag": true, "null": null, "obj": {"k": 1},
        "tags": ["a", 1, 2.5, true, null, {"x": 1}, ["y"]], "notList": "a"
    })");
    const QString fallback = QStringLiteral("-");
    EXPECT_EQ(JsonRead::lenientString(record, "name", fallback), QStringLiteral("Ann"));
    EXPECT_EQ(JsonRead::lenientString(record, "id", fallback), QStringLiteral("12"));
    EXPECT_EQ(JsonRead::lenientString(record, "score", fallback), QStringLiteral("3.0"));
    EXPECT_EQ(JsonRead::lenientString(record, "flag", fallback), QStringLiteral("true"));
    // Containers give the fallback instead of their JSON text; lenientText is the reader that
    // accepts them.
    for (const char *key : { "null", "obj", "tags", "absent" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(JsonRead::lenientString(record, key, fallback), fallback);
    }

    // Of the seven elements the four scalars stay, in order and as texts. Null, the object and the
    // nested array are dropped without failing the list.
    EXPECT_EQ(JsonRead::lenientStringList(record, "tags"),
        QStringList({ QStringLiteral("a"), QStringLiteral("1"), QStringLiteral("2.5"), QStringLiteral("true") }));
    // A single text is not wrapped into a list of one element.
    EXPECT_TRUE(JsonRead::lenientStringList(record, "notList").isEmpty());
    EXPECT_TRUE(JsonRead::lenientStringList(record, "absent").isEmpty());

    EXPECT_EQ(JsonRead::lenientObject(record, "obj"), Json({ { "k", 1 } }));
    // The replacement is an empty object and not null, so a caller can go on reading fields from
    // the result without checking it first.
    for (const char *key : { "tags", "null", "absent" }) {
        SCOPED_TRACE(key);
        const Json object = JsonRead::lenientObject(record, key);
        EXPECT_TRUE(object.is_object());
        EXPECT_TRUE(object.empty());
    }
}

TEST(JsonReadTest, StrictReaders)
{
    // The fields "f", "si" and "big" look like integers but must be refused by requireInt: a float
    // even when whole, a text, and a value above the signed 64-bit range. The lenient toInt would
    // accept the first two as 7.
    const Json record = Json::parse(R"({
        "s": "x", "i": 7, "f": 7.0, "b": true, "o": {}, "a": [], "n": null, "si": "7",
        "big": 18446744073709551615
    })");
    EXPECT_EQ(JsonRead::requireString(record, "s"), QStringLiteral("x"));
    EXPECT_EQ(JsonRead::requireInt(record, "i"), 7);
    EXPECT_TRUE(JsonRead::requireBool(record, "b"));
    EXPECT_TRUE(JsonRead::requireObject(record, "o").is_object());
    EXPECT_TRUE(JsonRead::requireArray(record, "a").is_array());

    // The key does double duty: it labels the failure and is the field name that the error must
    // mention. The calls are wrapped in functions so that they run inside the try block below and
    // not while the table is built. The optional readers are here as well, because a field that is
    // present with the wrong type is an error and not an absence.
    const struct {
        const char *key;
        std::function<void()> read;
    } failures[] = {
        { "missing", [&] { (void)JsonRead::requireString(record, "missing"); } },
        { "n", [&] { (void)JsonRead::requireString(record, "n"); } },
        { "i", [&] { (void)JsonRead::requireString(record, "i"); } },
        { "f", [&] { (void)JsonRead::requireInt(record, "f"); } },
        { "si", [&] { (void)JsonRead::requireInt(record, "si"); } },
        { "big", [&] { (void)JsonRead::requireInt(record, "big"); } },
        { "i", [&] { (void)JsonRead::requireBool(record, "i"); } },
        { "a", [&] { (void)JsonRead::requireObject(record, "a"); } },
        { "o", [&] { (void)JsonRead::requireArray(record, "o"); } },
        { "s", [&] { (void)JsonRead::requireString(Json::array(), "s"); } },
        { "s", [&] { (void)JsonRead::optionalIntStrict(record, "s"); } },
        { "s", [&] { (void)JsonRead::optionalStringStrict(Json("text"), "s"); } },
        { "s", [&] { (void)JsonRead::optionalBoolStrict(record, "s"); } },
        { "a", [&] { (void)JsonRead::optionalObjectStrict(record, "a"); } },
        { "o", [&] { (void)JsonRead::optionalArrayStrict(record, "o"); } },
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.key);
        // EXPECT_THROW would check the type alone; catching by hand gives access to the message.
        // The failure added after the call is reached only if nothing was thrown.
        try {
            failure.read();
            ADD_FAILURE() << "no JsonFormatError";
        } catch (const JsonFormatError &error) {
            EXPECT_THAT(error.what(), HasSubstr("\"" + std::string(failure.key) + "\""));
        }
    }

    try {
        (void)JsonRead::requireInt(record, "si");
        ADD_FAILURE();
    } catch (const JsonFormatError &error) {
        // The message has to name the field and the expected type but leave out the value found,
        // here "7", so that record contents do not reach logs through errors.
        EXPECT_THAT(error.what(), HasSubstr("\"si\""));
        EXPECT_THAT(error.what(), HasSubstr("integer"));
        EXPECT_THAT(error.what(), Not(HasSubstr("7")));
    }

    // Null and missing both count as absent for the optional strict readers.
    EXPECT_EQ(JsonRead::optionalStringStrict(record, "n"), std::nullopt);
    EXPECT_EQ(JsonRead::optionalStringStrict(record, "missing"), std::nullopt);
    EXPECT_EQ(JsonRead::optionalStringStrict(record, "s"), QStringLiteral("x"));
    EXPECT_EQ(JsonRead::optionalIntStrict(record, "n"), std::nullopt);
    EXPECT_EQ(JsonRead::optionalIntStrict(record, "i"), 7);
    EXPECT_EQ(JsonRead::optionalBoolStrict(record, "b"), true);
    EXPECT_EQ(JsonRead::optionalObjectStrict(record, "missing"), std::nullopt);
    EXPECT_EQ(JsonRead::optionalArrayStrict(record, "a"), Json::array());
}

TEST(JsonReadTest, StrictRecordRules)
{
    // The record pairs each valid field with a near miss: "count" with "negative" and "f", "zoned"
    // with "local", "texts" with "blankTexts".
    const Json record = Json::parse(R"({
        "s": " x ", "blank": " \u3000", "count": 0, "negative": -1, "f": 1.0, "n": null,
        "zoned": "2024-05-01T08:00:00+08:00", "utc": "2024-05-01T00:00:00Z", "local": "2024-05-01T00:00:00",
        "texts": { "terms": "t-1", "privacy": "p-2" }, "blankTexts": { "terms": "" }, "kind": "b"
    })");
    EXPECT_EQ(JsonRead::requireNonBlankString(record, "s"), QStringLiteral(" x ")) << "kept as given";
    EXPECT_EQ(JsonRead::nonBlankStringIfPresent(record, "n"), std::nullopt);
    // Unlike optionalStringStrict, which throws when the record is no object, this reader takes
    // such a record as having no field.
    EXPECT_EQ(JsonRead::nonBlankStringIfPresent(Json::array(), "s"), std::nullopt) << "no object holds nothing";
    // Zero is a valid count; -1 and the float 1.0 are refused further down.
    EXPECT_EQ(JsonRead::requireCount(record, "count"), 0);
    // 08:00 at +08:00 and 00:00 in UTC are the same moment, so the offset is applied before
    // comparing. A time without an offset is refused, because its meaning would depend on the zone
    // of the machine.
    EXPECT_EQ(JsonRead::requireZonedInstant(record, "zoned"), JsonRead::requireZonedInstant(record, "utc"));
    EXPECT_EQ(JsonRead::zonedInstantIfPresent(record, "missing"), std::nullopt);
    EXPECT_EQ(JsonRead::requireTextMembers(record, "texts"),
        (QList<std::pair<QString, QString>> { { QStringLiteral("terms"), QStringLiteral("t-1") },
            { QStringLiteral("privacy"), QStringLiteral("p-2") } }))
        << "in the object's order";
    enum class Kind { a, b };
    // The pairs link enumerators to their spelling in JSON. A text that matches no pair throws,
    // and the text is not trimmed or guessed at.
    constexpr std::pair<Kind, const char *> kinds[] = { { Kind::a, "a" }, { Kind::b, "b" } };
    EXPECT_EQ(JsonRead::requireEnum(kinds, record, "kind"), Kind::b);
    EXPECT_EQ(JsonRead::integerOrNone(Json(7)), 7);
    // No conversion takes place: a whole float, a numeric text and an integer above the signed
    // range all give nothing.
    for (const Json &none : { Json(7.0), Json("7"), Json(nullptr), Json::parse("18446744073709551615") })
        EXPECT_EQ(JsonRead::integerOrNone(none), std::nullopt) << none.dump();

    // For "blankTexts" the error names the inner member "terms", which is the one at fault.
    // Reading "s" as an instant shows that IfPresent covers absence only: a text that is present
    // but malformed still throws.
    const struct {
        const char *key;
        std::function<void()> read;
    } failures[] = {
        { "blank", [&] { (void)JsonRead::requireNonBlankString(record, "blank"); } },
        { "n", [&] { (void)JsonRead::requireNonBlankString(record, "n"); } },
        { "negative", [&] { (void)JsonRead::requireCount(record, "negative"); } },
        { "f", [&] { (void)JsonRead::requireCount(record, "f"); } },
        { "local", [&] { (void)JsonRead::requireZonedInstant(record, "local"); } },
        { "s", [&] { (void)JsonRead::zonedInstantIfPresent(record, "s"); } },
        { "terms", [&] { (void)JsonRead::requireTextMembers(record, "blankTexts"); } },
        { "s", [&] { (void)JsonRead::requireEnum(kinds, record, "s"); } },
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.key);
        try {
            failure.read();
            ADD_FAILURE() << "no JsonFormatError";
        } catch (const JsonFormatError &error) {
            EXPECT_THAT(error.what(), HasSubstr("\"" + std::string(failure.key) + "\""));
        }
    }
}

TEST(JsonReadTest, ParseAndDump)
{
    const Json value = JsonRead::parse(QByteArrayView(R"({"b":1,"a":3.0,"c":"中文","d":"\u0001"})"));
    // The members keep the order of the input instead of being sorted, so "b" comes before "a".
    EXPECT_EQ(value.begin().key(), "b");
    EXPECT_TRUE(value["a"].is_number_float());
    // Dumping must restore the input exactly: the float keeps its ".0", Chinese characters stay as
    // they are, and a control character goes back to its escape.
    EXPECT_EQ(JsonRead::dumpCompact(value), QStringLiteral(R"({"b":1,"a":3.0,"c":"中文","d":"\u0001"})"));
    EXPECT_EQ(JsonRead::dumpCompact(value), JsonRead::fromStd(value.dump()));

    // These inputs cover empty text, truncated objects, a trailing comma, a number beyond the
    // range of a double and an incomplete word. The library's own parse errors may quote the
    // input, so the reader has to report them with JsonFormatError and without the text it read.
    for (const char *bad : { "", "{", "{\"token\":\"s3cr3t-value\"", "[1,]", "1e400", "nul" }) {
        SCOPED_TRACE(bad);
        try {
            (void)JsonRead::parse(QByteArrayView(bad));
            ADD_FAILURE() << "parsed";
        } catch (const JsonFormatError &error) {
            EXPECT_THAT(error.what(), Not(HasSubstr("s3cr3t")));
        }
    }
}

TEST(JsonReadTest, StdConversionsKeepUnicode)
{
    // The emoji takes two UTF-16 units and four UTF-8 bytes, so a conversion that worked unit by
    // unit would break it.
    const QString text = QStringLiteral("中文 😀 é");
    EXPECT_EQ(JsonRead::toStd(text), std::string("中文 😀 é"));
    EXPECT_EQ(JsonRead::fromStd(JsonRead::toStd(text)), text);
}

// The server spells one field in several ways; each reader has its own rule, side by side so a reader swapped for
// a look-alike shows up.
TEST(JsonReadTest, LenientRulesSideBySide)
{
    // The columns follow the order of the checks in the loop. In the two integer columns a 0 may
    // be a real value or the default fallback, while parsedInt uses nullopt for a refusal. The
    // parsed rule differs from the lenient one at both ends: it reads hexadecimal texts, so "0x1F"
    // is 31, but it refuses even a whole float such as 1.0.
    const struct {
        const char *json;
        qint64 lenientInt;
        qint64 refusingFloats;
        std::optional<qint64> parsedInt;
        bool trueFlag;
        std::optional<QString> stringOnly;
        bool equalsOne;
        bool trueOnly;
        bool trueOrOne;
        bool trueOrOneText;
    } cases[] = {
        { "1", 1, 1, 1, false, std::nullopt, true, false, true, true },
        { "1.0", 1, 0, std::nullopt, false, std::nullopt, true, false, true, true },
        { "42.9", 42, 0, std::nullopt, false, std::nullopt, false, false, false, false },
        { "\"42\"", 42, 42, 42, false, QStringLiteral("42"), false, false, false, false },
        { "\" 42 \"", 42, 42, 42, false, QStringLiteral(" 42 "), false, false, false, false },
        { "\"4.2\"", 0, 0, std::nullopt, false, QStringLiteral("4.2"), false, false, false, false },
        { "\"0x1F\"", 0, 0, 31, false, QStringLiteral("0x1F"), false, false, false, false },
        { "\"-0x10\"", 0, 0, -16, false, QStringLiteral("-0x10"), false, false, false, false },
        // U+FEFF is trimmed by every integer rule; the text decoder drops a leading one as a byte order mark.
        { "\"\\ufeff7\"", 7, 7, 7, false, QStringLiteral("7"), false, false, false, false },
        { "\"1\"", 1, 1, 1, false, QStringLiteral("1"), false, false, false, true },
        { "\"-9223372036854775808\"", kMin, kMin, kMin, false, QStringLiteral("-9223372036854775808"), false,
            false, false, false },
        { "18446744073709551615", 0, 0, std::nullopt, false, std::nullopt, false, false, false, false },
        { "true", 0, 0, std::nullopt, true, std::nullopt, false, true, true, true },
        { "\"true\"", 0, 0, std::nullopt, true, QStringLiteral("true"), false, false, false, false },
        { "\"TRUE\"", 0, 0, std::nullopt, true, QStringLiteral("TRUE"), false, false, false, false },
        { "\"yes\"", 0, 0, std::nullopt, false, QStringLiteral("yes"), false, false, false, false },
        { "false", 0, 0, std::nullopt, false, std::nullopt, false, false, false, false },
        { "null", 0, 0, std::nullopt, false, std::nullopt, false, false, false, false },
        { "[1]", 0, 0, std::nullopt, false, std::nullopt, false, false, false, false },
        { "{}", 0, 0, std::nullopt, false, std::nullopt, false, false, false, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Json record = { { "k", Json::parse(c.json) } };
        EXPECT_EQ(JsonRead::lenientInt(record, "k"), c.lenientInt);
        EXPECT_EQ(JsonRead::lenientIntRefusingFloats(record, "k"), c.refusingFloats);
        EXPECT_EQ(JsonRead::lenientIntRefusingFloats(record["k"]), c.refusingFloats);
        EXPECT_EQ(JsonRead::toParsedInt(record, "k"), c.parsedInt);
        EXPECT_EQ(JsonRead::lenientParsedInt(record["k"], -1), c.parsedInt.value_or(-1));
        // This reader ignores the case of "true" and does not accept 1, whereas the three readers
        // at the end of the loop refuse the text "true" altogether.
        EXPECT_EQ(JsonRead::trueOrTrueText(record, "k"), c.trueFlag);
        EXPECT_EQ(JsonRead::stringOrNone(record, "k"), c.stringOnly);
        // numberEquals compares JSON numbers only, so 1.0 equals 1 but the text "1" does not.
        EXPECT_EQ(JsonRead::numberEquals(record, "k", 1), c.equalsOne);
        EXPECT_EQ(JsonRead::lenientTrueOnly(record, "k"), c.trueOnly);
        EXPECT_EQ(JsonRead::lenientTrueOrOne(record, "k"), c.trueOrOne);
        EXPECT_EQ(JsonRead::lenientTrueOrOneText(record, "k"), c.trueOrOneText);
    }
    // None only for null: a value that does not parse reads as 0.
    EXPECT_EQ(JsonRead::optionalParsedInt(Json("abc")), 0);
    EXPECT_EQ(JsonRead::optionalParsedInt(Json()), std::nullopt);

    const Json empty = Json::object();
    // An explicit fallback replaces the default 0 for an absent field.
    EXPECT_EQ(JsonRead::lenientIntRefusingFloats(empty, "k", -1), -1);
    EXPECT_FALSE(JsonRead::trueOrTrueText(empty, "k"));
    EXPECT_EQ(JsonRead::stringOrNone(Json::array(), "k"), std::nullopt);
    EXPECT_FALSE(JsonRead::numberEquals(Json::parse(R"({"k": -1})"), "k", 1));
    EXPECT_TRUE(JsonRead::numberEquals(Json::parse(R"({"k": -1})"), "k", -1));
    // Cast to a signed integer, 18446744073709551615 would become -1, so the comparison must
    // respect signedness.
    EXPECT_FALSE(JsonRead::numberEquals(Json::parse(R"({"k": 18446744073709551615})"), "k", -1));
}

// Absent, null and empty are told apart differently by each text rule.
TEST(JsonReadTest, TextRulesSideBySide)
{
    const Json record = Json::parse(R"({"empty": "", "blank": " ", "number": 7, "list": [1], "null": null,
        "url": "  https://a/b.png ", "object": {"a": 1}, "at": "2025-03-01T01:30:00Z", "padded": " 2025-03-01T01:30:00Z"})");
    // A null field uses the fallback just as an absent one would; the list does not, as it has a
    // JSON text of its own.
    EXPECT_EQ(JsonRead::lenientText(record, "null", QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(JsonRead::lenientText(record, "list"), QStringLiteral("[1]"));
    EXPECT_EQ(JsonRead::lenientText(record["number"]), QStringLiteral("7"));
    EXPECT_EQ(JsonRead::lenientText(record["null"]), QString());
    // Only the empty text is dropped. A blank one passes, since nothing is trimmed;
    // nonEmptyTrimmedText is the reader that refuses both.
    EXPECT_EQ(JsonRead::nonEmptyText(record, "empty"), std::nullopt);
    EXPECT_EQ(JsonRead::nonEmptyText(record, "blank"), QStringLiteral(" "));
    EXPECT_EQ(JsonRead::nonEmptyText(record, "null"), std::nullopt);
    // Candidates are tried in the order given. The blank text and the list, which is no string,
    // are passed over, and the winner is trimmed.
    EXPECT_EQ(JsonRead::firstTrimmedString(record, { "blank", "list", "url" }), QStringLiteral("https://a/b.png"));
    EXPECT_EQ(JsonRead::firstTrimmedString(record, { "blank", "absent" }), QString());
    EXPECT_EQ(JsonRead::lenientObject(record, "object"), Json({ { "a", 1 } }));
    EXPECT_EQ(JsonRead::lenientObject(record, "list"), Json::object());
    // Comparing addresses proves that the result points at the stored field and is no copy, so it
    // stays valid only as long as the record does. A null field is passed over like an absent one.
    EXPECT_EQ(JsonRead::firstPresent(record, { "absent", "null", "number" }), &record["number"]);
    const Json notObject = Json::array();
    EXPECT_TRUE(JsonRead::fieldOrNull(notObject, "number").is_null());
    EXPECT_TRUE(JsonRead::lenientInstant(record, "at"));
    // The leading space is enough for the plain reader to refuse this time; the trimmed reader
    // accepts the same text.
    EXPECT_FALSE(JsonRead::lenientInstant(record, "padded"));
    EXPECT_TRUE(JsonRead::lenientTrimmedInstant(record["padded"]));
    EXPECT_FALSE(JsonRead::lenientInstant(record, "empty"));
    // Non-strings are dropped here, where lenientStringList would keep the 3 as "3".
    EXPECT_EQ(JsonRead::lenientStringElements(Json::array({ "pay", 3, "cancel" })), QStringList({ "pay", "cancel" }));
    EXPECT_THROW((void)JsonRead::requireBool(record, "number", "布尔"), JsonFormatError);
    EXPECT_THROW((void)JsonRead::requireNonEmptyString(record, "empty", "标识"), JsonFormatError);
    // Non-empty is checked on the text as given, and the outer spaces stay in the result.
    EXPECT_EQ(JsonRead::requireNonEmptyString(record, "url", "标识"), QStringLiteral("  https://a/b.png "));
}

TEST(JsonReadTest, LenientArrays)
{
    // Of the six elements two are objects, and the empty one counts. The object inside the nested
    // array is not lifted out, because the readers look at the top level only.
    const Json record = Json::parse(R"({"items": [{"a": 1}, 2, "x", null, {}, [{}]], "notList": {"a": 1}})");
    EXPECT_EQ(JsonRead::lenientObjectList(record, "items"), QList<Json>({ Json({ { "a", 1 } }), Json::object() }));
    // Nothing is dropped here: null becomes the text "null", so the positions still match those of
    // the array.
    EXPECT_EQ(JsonRead::textFormList(record, "items"),
        QStringList({ QStringLiteral(R"({"a":1})"), QStringLiteral("2"), QStringLiteral("x"), QStringLiteral("null"),
            QStringLiteral("{}"), QStringLiteral("[{}]") }));
    for (const char *key : { "notList", "absent" }) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(JsonRead::lenientObjectList(record, key).isEmpty());
        EXPECT_TRUE(JsonRead::textFormList(record, key).isEmpty());
    }
    // A null QString becomes an empty JSON string and not a JSON null.
    const QStringList texts = { QStringLiteral("中文"), QString() };
    EXPECT_EQ(JsonRead::stringArray(texts), Json::parse(R"(["中文", ""])"));
    EXPECT_EQ(JsonRead::stringArray({}), Json::array());
}

TEST(JsonReadTest, TypedReaders)
{
    // These readers form a middle way: null and absent give an empty default, but a value of the
    // wrong type throws JsonTypeError. Only typedRequiredString refuses null and absent as well.
    const Json record = Json::parse(R"({
        "s": "x", "n": null, "i": 7, "f": -7.9, "whole": 3.0, "b": true, "list": ["a", "b"], "mixed": ["a", 1],
        "huge": 1e19, "big": 18446744073709551615
    })");
    EXPECT_EQ(JsonRead::typedOptionalString(record, "s"), QStringLiteral("x"));
    EXPECT_EQ(JsonRead::typedOptionalString(record, "n"), std::nullopt);
    EXPECT_EQ(JsonRead::typedOptionalString(record, "absent"), std::nullopt);
    EXPECT_EQ(JsonRead::typedOptionalString(Json::array(), "s"), std::nullopt);
    EXPECT_EQ(JsonRead::typedRequiredString(record, "s"), QStringLiteral("x"));
    EXPECT_TRUE(JsonRead::typedBool(record, "b"));
    EXPECT_FALSE(JsonRead::typedBool(record, "n"));
    EXPECT_EQ(JsonRead::typedTruncatedInt(record, "i"), 7);
    // The fraction is cut towards zero; rounding down would give -8.
    EXPECT_EQ(JsonRead::typedTruncatedInt(record, "f"), -7);
    EXPECT_EQ(JsonRead::typedTruncatedInt(record, "whole"), 3);
    EXPECT_EQ(JsonRead::typedTruncatedInt(record, "absent"), 0);
    EXPECT_EQ(JsonRead::typedStringList(record, "list"), QStringList({ QStringLiteral("a"), QStringLiteral("b") }));
    EXPECT_TRUE(JsonRead::typedStringList(record, "n").isEmpty());

    // The value 1e19 is above the 64-bit maximum of about 9.22e18, so it throws instead of being
    // clamped. In "mixed" a single number fails the whole list, and the error names the list and
    // not the element.
    const struct {
        const char *key;
        std::function<void()> read;
    } failures[] = {
        { "i", [&] { (void)JsonRead::typedOptionalString(record, "i"); } },
        { "n", [&] { (void)JsonRead::typedRequiredString(record, "n"); } },
        { "absent", [&] { (void)JsonRead::typedRequiredString(record, "absent"); } },
        { "s", [&] { (void)JsonRead::typedBool(record, "s"); } },
        { "i", [&] { (void)JsonRead::typedBool(record, "i"); } },
        { "s", [&] { (void)JsonRead::typedTruncatedInt(record, "s"); } },
        { "huge", [&] { (void)JsonRead::typedTruncatedInt(record, "huge"); } },
        { "s", [&] { (void)JsonRead::typedStringList(record, "s"); } },
        { "mixed", [&] { (void)JsonRead::typedStringList(record, "mixed"); } },
    };
    for (const auto &failure : failures) {
        SCOPED_TRACE(failure.key);
        try {
            failure.read();
            ADD_FAILURE() << "no JsonTypeError";
        } catch (const JsonTypeError &error) {
            EXPECT_THAT(error.what(), HasSubstr("\"" + std::string(failure.key) + "\""));
        }
    }
}

TEST(JsonReadTest, TrimmedTexts)
{
    // The text must be non-empty and have no white space at either end; space inside it is fine.
    // The value is refused and not repaired, so a line break or a byte-order mark at the end
    // counts against it.
    const struct {
        const char *json;
        bool trimmed;
    } cases[] = {
        { "\"prod\"", true },
        { "\"中 文\"", true },
        { "\"\"", false },
        { "\" prod\"", false },
        { "\"prod\\n\"", false },
        { "\"\\u3000prod\"", false },
        { "\"prod\\ufeff\"", false },
        { "7", false },
        { "null", false },
        { "[\"prod\"]", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        const Json value = Json::parse(c.json);
        EXPECT_EQ(JsonRead::isTrimmedText(value), c.trimmed);
        const Json record = { { "env", value } };
        // The throwing reader has to agree with isTrimmedText row by row. Each branch checks the
        // flag, so both a missing exception and an unexpected one are reported.
        try {
            const QString text = JsonRead::requireTrimmedText(record, "env", ClientError::Domain::Legal);
            EXPECT_TRUE(c.trimmed);
            EXPECT_EQ(text, JsonRead::fromStd(value.get<std::string>()));
        } catch (const ClientError &error) {
            EXPECT_FALSE(c.trimmed);
            // The domain given by the caller must come back in the error, together with the format
            // kind and a fixed message that holds the field name but not the value.
            EXPECT_TRUE(error.is(ClientError::Domain::Legal, ClientError::Kind::Format));
            EXPECT_FALSE(error.isUserFacing());
            EXPECT_EQ(error.message(), QStringLiteral("Missing or invalid env"));
        }
    }
    EXPECT_THROW((void)JsonRead::requireTrimmedText(Json::array(), "env", ClientError::Domain::Legal), ClientError);
}

namespace {

// A record holding the JSON text under "k", or without "k" for nullptr (an absent field).
Json jsonReadRecordHolding(const char *json)
{
    // The two cases must stay distinct: the text "null" stores a null under the key, while nullptr
    // leaves the key out.
    return json ? Json({ { "k", Json::parse(json) } }) : Json::object();
}

} // namespace

// Every rule on each JSON type, read as a field; the value form of each reader must read the field's value (null
// for an absent field) alike.
TEST(JsonReadTest, IntegerRulesByJsonType)
{
    // In refusingFloats the -1 is the fallback passed below. The parsed columns differ only in how
    // they fail: optionalParsed keeps nothing for null and absent and gives 0 for any other
    // unusable value, including true and 7.5. The row 7.0 equals seven as a number and is still
    // refused by the parsed rule, whereas the text "7" parses but is no number to compare.
    const struct {
        const char *json;
        std::optional<qint64> truncated;
        std::optional<qint64> parsed;
        qint64 refusingFloats;
        std::optional<qint64> optionalParsed;
        std::optional<double> number;
        bool equalsSeven;
    } cases[] = {
        { nullptr, std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, false },
        { "null", std::nullopt, std::nullopt, -1, std::nullopt, std::nullopt, false },
        { "true", std::nullopt, std::nullopt, -1, 0, std::nullopt, false },
        { "7", 7, 7, 7, 7, 7.0, true },
        { "7.5", 7, std::nullopt, -1, 0, 7.5, false },
        { "7.0", 7, std::nullopt, -1, 0, 7.0, true },
        { "\"7\"", 7, 7, 7, 7, 7.0, false },
        { "\"0x7\"", std::nullopt, 7, -1, 7, std::nullopt, false },
        { "\"abc\"", std::nullopt, std::nullopt, -1, 0, std::nullopt, false },
        { "[7]", std::nullopt, std::nullopt, -1, 0, std::nullopt, false },
        { "{\"a\":7}", std::nullopt, std::nullopt, -1, 0, std::nullopt, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        const Json &value = JsonRead::fieldOrNull(record, "k");
        EXPECT_EQ(JsonRead::toInt(record, "k"), c.truncated);
        EXPECT_EQ(JsonRead::toInt(value), c.truncated);
        // The reader with a fallback must be its optional counterpart plus that fallback, so one
        // column serves both; the parsed pair below follows the same pattern.
        EXPECT_EQ(JsonRead::lenientInt(record, "k", -1), c.truncated.value_or(-1));
        EXPECT_EQ(JsonRead::toParsedInt(record, "k"), c.parsed);
        EXPECT_EQ(JsonRead::toParsedInt(value), c.parsed);
        EXPECT_EQ(JsonRead::lenientParsedInt(record, "k", -1), c.parsed.value_or(-1));
        EXPECT_EQ(JsonRead::lenientParsedInt(value, -1), c.parsed.value_or(-1));
        EXPECT_EQ(JsonRead::lenientIntRefusingFloats(record, "k", -1), c.refusingFloats);
        EXPECT_EQ(JsonRead::lenientIntRefusingFloats(value, -1), c.refusingFloats);
        EXPECT_EQ(JsonRead::optionalParsedInt(value), c.optionalParsed);
        EXPECT_EQ(JsonRead::toDouble(value), c.number);
        EXPECT_EQ(JsonRead::numberEquals(record, "k", 7), c.equalsSeven);
        EXPECT_EQ(JsonRead::numberEquals(value, 7), c.equalsSeven);
    }
}

TEST(JsonReadTest, FlagRulesByJsonType)
{
    // The flag columns widen step by step: true alone, then the number 1, then the text "1".
    // trueOrTrueText stands apart, taking "true" in any case but no form of 1. In the last column
    // false and nullopt differ: "0" is a definite no, while "yes" and 2 leave the answer to the
    // fallback.
    const struct {
        const char *json;
        bool trueOnly;
        bool trueOrOne;
        bool trueOrOneText;
        bool trueOrTrueText;
        std::optional<bool> spelled; // lenientBool; none gives the fallback
    } cases[] = {
        { nullptr, false, false, false, false, std::nullopt },
        { "null", false, false, false, false, std::nullopt },
        { "true", true, true, true, true, true },
        { "false", false, false, false, false, false },
        { "1", false, true, true, false, true },
        { "1.0", false, true, true, false, true },
        { "0", false, false, false, false, false },
        { "2", false, false, false, false, std::nullopt },
        { "\"1\"", false, false, true, false, true },
        { "\"0\"", false, false, false, false, false },
        { "\"true\"", false, false, false, true, true },
        { "\"TRUE\"", false, false, false, true, std::nullopt },
        { "\"false\"", false, false, false, false, false },
        { "\"yes\"", false, false, false, false, std::nullopt },
        { "[1]", false, false, false, false, std::nullopt },
        { "{\"a\":true}", false, false, false, false, std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        const Json &value = JsonRead::fieldOrNull(record, "k");
        EXPECT_EQ(JsonRead::lenientTrueOnly(record, "k"), c.trueOnly);
        EXPECT_EQ(JsonRead::lenientTrueOnly(value), c.trueOnly);
        EXPECT_EQ(JsonRead::lenientTrueOrOne(record, "k"), c.trueOrOne);
        EXPECT_EQ(JsonRead::lenientTrueOrOne(value), c.trueOrOne);
        EXPECT_EQ(JsonRead::lenientTrueOrOneText(record, "k"), c.trueOrOneText);
        EXPECT_EQ(JsonRead::lenientTrueOrOneText(value), c.trueOrOneText);
        EXPECT_EQ(JsonRead::trueOrTrueText(record, "k"), c.trueOrTrueText);
        EXPECT_EQ(JsonRead::trueOrTrueText(value), c.trueOrTrueText);
        // Two calls with opposite fallbacks tell a definite answer from an undecided one.
        EXPECT_EQ(JsonRead::lenientBool(record, "k", false), c.spelled.value_or(false));
        EXPECT_EQ(JsonRead::lenientBool(record, "k", true), c.spelled.value_or(true));
    }
}

TEST(JsonReadTest, TextRulesByJsonType)
{
    const std::optional<QString> none;
    // An array or object has a text form but is no scalar, so it fills the first two columns and
    // leaves the last two empty. The empty string is dropped by nonEmpty alone. QString treats
    // null and empty as equal, so QString() in a row stands for either.
    const struct {
        const char *json;
        std::optional<QString> text;
        std::optional<QString> nonEmpty;
        std::optional<QString> scalar; // lenientString; none gives the fallback
        std::optional<QString> stringOnly;
    } cases[] = {
        { nullptr, none, none, none, none },
        { "null", none, none, none, none },
        { "true", QStringLiteral("true"), QStringLiteral("true"), QStringLiteral("true"), none },
        { "7", QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7"), none },
        { "7.5", QStringLiteral("7.5"), QStringLiteral("7.5"), QStringLiteral("7.5"), none },
        { "3.0", QStringLiteral("3.0"), QStringLiteral("3.0"), QStringLiteral("3.0"), none },
        { "\"7\"", QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7"), QStringLiteral("7") },
        { "\"\"", QString(), none, QString(), QString() },
        { "\" \"", QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" "), QStringLiteral(" ") },
        { "[1,\"a\"]", QStringLiteral(R"([1,"a"])"), QStringLiteral(R"([1,"a"])"), none, none },
        { "{\"a\":1}", QStringLiteral(R"({"a":1})"), QStringLiteral(R"({"a":1})"), none, none },
    };
    const QString fallback = QStringLiteral("-");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        const Json &value = JsonRead::fieldOrNull(record, "k");
        EXPECT_EQ(JsonRead::optionalText(record, "k"), c.text);
        EXPECT_EQ(JsonRead::optionalText(value), c.text);
        EXPECT_EQ(JsonRead::lenientText(record, "k", fallback), c.text.value_or(fallback));
        // Without a fallback argument the value form returns an empty text, so an empty result may
        // mean null as well as an empty string.
        EXPECT_EQ(JsonRead::lenientText(value), c.text.value_or(QString()));
        EXPECT_EQ(JsonRead::nonEmptyText(record, "k"), c.nonEmpty);
        EXPECT_EQ(JsonRead::nonEmptyText(value), c.nonEmpty);
        EXPECT_EQ(JsonRead::lenientString(record, "k", fallback), c.scalar.value_or(fallback));
        EXPECT_EQ(JsonRead::stringOrNone(record, "k"), c.stringOnly);
        EXPECT_EQ(JsonRead::stringOrNone(value), c.stringOnly);
    }
}

TEST(JsonReadTest, ListAndObjectRulesByJsonType)
{
    // Eight elements, one or more of each JSON type, pass through four list rules: two are
    // objects, eight have a text form, four are scalars and one is a string.
    const char *mixed = R"([{"a":1}, 2, 2.0, "x", true, null, {}, ["y"]])";
    // Anything but an array gives empty lists, and a lone object is not treated as a list of one.
    // In turn, an array gives an empty object even though it contains objects.
    const struct {
        const char *json;
        QList<Json> objects;
        QStringList textForms;
        QStringList scalars;
        QStringList strings;
        Json object;
    } cases[] = {
        { nullptr, {}, {}, {}, {}, Json::object() },
        { "null", {}, {}, {}, {}, Json::object() },
        { "\"x\"", {}, {}, {}, {}, Json::object() },
        { "7", {}, {}, {}, {}, Json::object() },
        { "{\"a\":1}", {}, {}, {}, {}, Json({ { "a", 1 } }) },
        { mixed, { Json({ { "a", 1 } }), Json::object() },
            { QStringLiteral(R"({"a":1})"), QStringLiteral("2"), QStringLiteral("2.0"), QStringLiteral("x"),
                QStringLiteral("true"), QStringLiteral("null"), QStringLiteral("{}"), QStringLiteral(R"(["y"])") },
            { QStringLiteral("2"), QStringLiteral("2.0"), QStringLiteral("x"), QStringLiteral("true") },
            { QStringLiteral("x") }, Json::object() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        const Json &value = JsonRead::fieldOrNull(record, "k");
        EXPECT_EQ(JsonRead::lenientObjectList(record, "k"), c.objects);
        EXPECT_EQ(JsonRead::lenientObjectList(value), c.objects);
        EXPECT_EQ(JsonRead::textFormList(record, "k"), c.textForms);
        EXPECT_EQ(JsonRead::textFormList(value), c.textForms);
        EXPECT_EQ(JsonRead::lenientStringList(record, "k"), c.scalars);
        EXPECT_EQ(JsonRead::lenientStringList(value), c.scalars);
        EXPECT_EQ(JsonRead::lenientStringElements(value), c.strings);
        EXPECT_EQ(JsonRead::lenientObject(record, "k"), c.object);
        EXPECT_EQ(JsonRead::lenientObject(value), c.object);
    }

    // An object read from a field of a stored record is that field; one read from a temporary is a copy that
    // outlives it.
    const Json record = Json::parse(R"({"k": {"a": 1}})");
    // Equal addresses show that no copy is made, so the reference must not outlive the record.
    EXPECT_EQ(&JsonRead::lenientObject(record, "k"), &record["k"]);
    // The parsed record is gone at the end of this statement. A reference into it would dangle on
    // the next line, so the reader has to return by value here, and binding that value to a const
    // reference keeps it alive to the end of the test.
    const Json &kept = JsonRead::lenientObject(Json::parse(R"({"k": {"a": 2}})"), "k");
    EXPECT_EQ(kept, Json({ { "a", 2 } }));
}

TEST(JsonReadTest, TruncatedOrParsedIntRule)
{
    // This rule joins two others: numbers are truncated, as in toInt, and texts are parsed with
    // hexadecimal allowed, as in toParsedInt. A text is not truncated, so "12.5" gives 0 although
    // the number 7.9 gives 7. The optional form returns nothing for null and absent alone and
    // gives 0 for other unusable values.
    const struct {
        const char *json; // the field "k", or absent
        qint64 lenient;
        std::optional<qint64> optional;
    } cases[] = {
        { nullptr, 0, std::nullopt },
        { "null", 0, std::nullopt },
        { "7", 7, 7 },
        { "-7.9", -7, -7 },
        { "7.9", 7, 7 },
        { "9.3e18", 0, 0 }, // past the 64-bit range: no integer to keep
        { "-9.3e18", 0, 0 },
        { "\" 12 \"", 12, 12 },
        { "\"0x10\"", 16, 16 },
        { "\"12.5\"", 0, 0 },
        { "\"abc\"", 0, 0 },
        { "true", 0, 0 },
        { "[7]", 0, 0 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        EXPECT_EQ(JsonRead::lenientTruncatedOrParsedInt(record, "k"), c.lenient);
        EXPECT_EQ(JsonRead::lenientTruncatedOrParsedInt(JsonRead::fieldOrNull(record, "k")), c.lenient);
        EXPECT_EQ(JsonRead::optionalTruncatedOrParsedInt(record, "k"), c.optional);
    }
}

TEST(JsonReadTest, NonEmptyTrimmedTextRule)
{
    // Trimming comes before the test for emptiness, so a text made of spaces, U+3000 and U+FEFF
    // gives nothing. Other scalars are converted first, so false gives the text "false" and does
    // not count as empty.
    const struct {
        const char *json;
        std::optional<QString> expected;
    } cases[] = {
        { nullptr, std::nullopt },
        { "null", std::nullopt },
        { "\"\"", std::nullopt },
        { "\" \\u3000\\ufeff\"", std::nullopt },
        { "\"  abc \"", QStringLiteral("abc") },
        { "\"a b\"", QStringLiteral("a b") },
        { "7", QStringLiteral("7") },
        { "3.0", QStringLiteral("3.0") },
        { "false", QStringLiteral("false") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json ? c.json : "absent");
        const Json record = jsonReadRecordHolding(c.json);
        EXPECT_EQ(JsonRead::nonEmptyTrimmedText(record, "k"), c.expected);
        EXPECT_EQ(JsonRead::nonEmptyTrimmedText(JsonRead::fieldOrNull(record, "k")), c.expected);
    }
}
