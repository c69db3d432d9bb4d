/*
 * Pins the exact bytes of the binary message codec and the exact text of the JSON method codec,
 * together with the method calls and reply envelopes built on them. Values are encoded and decoded
 * directly, with no channel in between. Decoders answer malformed input with an empty optional, so
 * a caller has to check before using the result. An envelope holds either a success value or an
 * error with code, message and details.
 */
#include "platform/channels/json_method_codec.h"
#include "platform/channels/standard_message_codec.h"
#include "platform/channels/standard_method_codec.h"

#include <gtest/gtest.h>

namespace {

// Takes ints so that a list can mix numbers and characters. Each is narrowed to one byte, so 255
// becomes 0xff.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}

TEST(StandardMessageCodecTest, RoundTripsEveryValueKind)
{
    // Several values sit past a size limit: 2^40 does not fit in an int32, and texts of 300 and
    // 70000 bytes need the two-byte and four-byte length forms instead of the one-byte one.
    const Json values[] = {
        nullptr,
        true,
        false,
        7,
        -7,
        std::int64_t(1) << 40,
        3.5,
        Json::parse("3.0"),
        "",
        "剪贴板 text",
        std::string(300, 'x'),
        std::string(70000, 'y'),
        Json::binary({1, 2, 255}),
        Json::array({1, "two", nullptr, Json::array({3.25})}),
        Json{{"value", false}, {"nested", {{"list", Json::array({1, 2})}}}},
        Json::object(),
    };
    for (const Json &value : values) {
        SCOPED_TRACE(value.is_binary() ? std::string("binary") : value.dump().substr(0, 40));
        const auto decoded = StandardMessageCodec::decode(StandardMessageCodec::encode(value));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(*decoded, value);
        // Json compares numbers by value across types, so 3.0 decoded as the integer 3 would pass
        // the equality above. An unsigned number is expected back as a signed one.
        EXPECT_EQ(decoded->type(), value.is_number_unsigned() ? Json::value_t::number_integer : value.type());
    }
}

TEST(StandardMessageCodecTest, WritesTheWireFormat)
{
    // Type byte 3 marks an int32, and its four bytes follow with the lowest first.
    EXPECT_EQ(StandardMessageCodec::encode(Json(7)), bytes({3, 7, 0, 0, 0}));
    EXPECT_EQ(StandardMessageCodec::encode(Json("ab")), bytes({7, 2, 'a', 'b'}));
    // Doubles are aligned to 8 bytes from the start of the message.
    EXPECT_EQ(StandardMessageCodec::encode(Json(1.0)), bytes({6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}));
    // A single length byte reaches only 253. For 254 the marker 254 comes first, then the length
    // as two bytes, low one first: 254, 0.
    EXPECT_EQ(StandardMessageCodec::encode(std::string(254, 'z')).left(4), bytes({7, 254, 254, 0}));
    // Type 13, one entry, then the key as a text of length 1, then 0 for null.
    EXPECT_EQ(StandardMessageCodec::encode(Json{{"k", nullptr}}), bytes({13, 1, 7, 1, 'k', 0}));
    // Typed lists written by the host decode as lists.
    EXPECT_EQ(StandardMessageCodec::decode(bytes({9, 2, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0})), Json::array({1, 2}));
}

TEST(StandardMessageCodecTest, RefusesTruncatedOrForeignInput)
{
    // The typed list claims 4294967295 elements with nothing behind them, so its length has to be
    // checked against the bytes left. In the last row the first 0 is already a complete null, and
    // the leftover byte alone causes the refusal.
    const QByteArray refused[] = {
        {},
        bytes({3, 7, 0}),           // int32 cut short
        bytes({7, 5, 'a', 'b'}),    // text longer than the message
        bytes({12, 2, 1}),          // list missing an element
        bytes({13, 1, 3, 1, 0, 0, 0, 0}), // map with an integer key
        bytes({10, 255, 255, 255, 255, 255}), // huge typed list
        bytes({99}),                // unknown type
        bytes({0, 0}),              // trailing bytes
    };
    for (const QByteArray &message : refused) {
        SCOPED_TRACE(message.toHex().toStdString());
        EXPECT_FALSE(StandardMessageCodec::decode(message).has_value());
    }
}

TEST(StandardMethodCodecTest, EncodesCallsAndEnvelopes)
{
    const QByteArray call = StandardMethodCodec::encodeMethodCall({"ProcessText.queryTextActions", nullptr});
    // Type 7 is text, and 28 is the length of the method name. The null arguments add the single
    // closing 0.
    EXPECT_EQ(call.left(2), bytes({7, 28}));
    EXPECT_EQ(call.back(), 0);
    const auto decoded = StandardMethodCodec::decodeMethodCall(call);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->method, "ProcessText.queryTextActions");
    EXPECT_TRUE(decoded->arguments.is_null());
    EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(QByteArray(call + '\0')).has_value());
    // Well-formed values are not enough: the first one must be text, and here it is the number 5.
    EXPECT_FALSE(StandardMethodCodec::decodeMethodCall(QByteArray(StandardMessageCodec::encode(5) + bytes({0}))).has_value());

    // The leading 0 marks success, and 13, 0 is a map without entries.
    EXPECT_EQ(StandardMethodCodec::encodeSuccessEnvelope(Json::object()), bytes({0, 13, 0}));
    const auto success = StandardMethodCodec::decodeEnvelope(bytes({0, 13, 0}));
    ASSERT_TRUE(success.has_value());
    EXPECT_TRUE(success->success);
    EXPECT_EQ(success->value, Json::object());

    const auto error = StandardMethodCodec::decodeEnvelope(
        StandardMethodCodec::encodeErrorEnvelope("unavailable", QStringLiteral("无法使用"), Json{{"retry", true}}));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->success);
    EXPECT_EQ(error->errorCode, "unavailable");
    EXPECT_EQ(error->errorMessage, QStringLiteral("无法使用"));
    EXPECT_EQ(error->value, (Json{{"retry", true}}));
    // A first byte of 2 means neither success nor error.
    EXPECT_FALSE(StandardMethodCodec::decodeEnvelope(bytes({2, 0})).has_value());
}

TEST(JsonMethodCodecTest, EncodesCallsAndEnvelopes)
{
    // Compared as raw text, so this fixes the key order, the absence of spaces, and that the slash
    // and non-ASCII characters are left unescaped.
    EXPECT_EQ(JsonMethodCodec::encodeMethodCall({"Clipboard.setData", {{"text", "复制/内容"}}}),
              QByteArray(R"({"method":"Clipboard.setData","args":{"text":"复制/内容"}})"));
    const auto call = JsonMethodCodec::decodeMethodCall(R"({"args":"text/plain","method":"Clipboard.getData"})");
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->method, "Clipboard.getData");
    EXPECT_EQ(call->arguments, "text/plain");
    // Parsing as JSON does not suffice: the message must be an object whose method is a string.
    for (const char *refused : {"", "not json", "[]", R"({"method":7})", R"({"args":1})"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(JsonMethodCodec::decodeMethodCall(refused).has_value());
    }

    // The array length tells the envelopes apart: one element is a success, three are an error,
    // with null filling an absent message or details. Two elements, as in the last check, are
    // refused.
    EXPECT_EQ(JsonMethodCodec::encodeSuccessEnvelope(Json{{"value", false}}), QByteArray(R"([{"value":false}])"));
    EXPECT_EQ(JsonMethodCodec::encodeErrorEnvelope("bad", std::nullopt), QByteArray(R"(["bad",null,null])"));
    const auto error = JsonMethodCodec::decodeEnvelope(R"(["bad","坏了",{"x":1}])");
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->success);
    EXPECT_EQ(error->errorMessage, QStringLiteral("坏了"));
    EXPECT_FALSE(JsonMethodCodec::decodeEnvelope("[1,2]").has_value());
}

} // namespace
