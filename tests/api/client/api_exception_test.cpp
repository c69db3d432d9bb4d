/*
 * Pins down how failures become ApiException values and how raw JSON is decoded. The exception
 * tests cover the text form and the codes that mean a lost sign-in. The mapper tests build an
 * HttpError with or without a response, pass it through ApiExceptionMapper and compare type,
 * message, code, status and data. The decoder tests fix which JSON shapes are accepted and that
 * the others end in JsonFormatError.
 */
#include "api/client/api_decoders.h"
#include "api/client/api_exception.h"
#include "api/client/api_exception_mapper.h"
#include "platform/http/http_error.h"
#include "utils/json_format_error.h"

#include <gtest/gtest.h>

namespace {

TEST(ApiExceptionTest, TextFormNamesKindCodeTraceAndMessage)
{
    const auto withTrace = ApiException::business(40001, QStringLiteral("余额不足"), 400, QStringLiteral("t-1"));
    EXPECT_EQ(withTrace.toString(),
        QStringLiteral("ApiException(ApiExceptionType.business, code: 40001, traceId: t-1, message: 余额不足)"));
    // Without a code the text form prints null, while a missing trace id drops its whole field.
    const ApiException plain(ApiExceptionType::timeout, QStringLiteral("网络请求超时，请稍后重试"));
    EXPECT_EQ(plain.toString(),
        QStringLiteral("ApiException(ApiExceptionType.timeout, code: null, message: 网络请求超时，请稍后重试)"));
    EXPECT_STREQ(plain.what(), plain.toString().toStdString().c_str());
}

// The code decides the type even though the HTTP status is 200: 40101 and 40102 mean unauthorized,
// and the neighbouring 40103 stays an ordinary business failure.
TEST(ApiExceptionTest, SignInCodesAreUnauthorized)
{
    EXPECT_EQ(ApiException::business(40101, QStringLiteral("x"), 200, std::nullopt).type(),
        ApiExceptionType::unauthorized);
    EXPECT_EQ(ApiException::business(40102, QStringLiteral("x"), 200, std::nullopt).type(),
        ApiExceptionType::unauthorized);
    EXPECT_EQ(ApiException::business(40103, QStringLiteral("x"), 200, std::nullopt).type(), ApiExceptionType::business);
}

// Builds the error a transport would raise. Without a status there is no response at all, so body
// is ignored and the mapped exception must have no status code either.
HttpError errorWith(HttpErrorKind kind, std::optional<int> status, const Json &body)
{
    if (!status)
        return HttpError(kind, RequestOptions{}, QStringLiteral("failed"));
    HttpResponse response;
    response.statusCode = *status;
    response.data = body;
    return HttpError(kind, RequestOptions{}, QStringLiteral("failed"), response);
}

// One row of the mapping table: the first fields after the name are the input for errorWith, the
// rest is what the mapped exception must hold. An empty status stands for a request that got no
// response.
struct MapperCase {
    const char *name;
    HttpErrorKind kind;
    std::optional<int> status;
    Json body;
    ApiExceptionType type;
    QString message;
    std::optional<qint64> code;
    std::optional<Json> data;
};

TEST(ApiExceptionMapperTest, MapsEveryKindOfFailure)
{
    const QString fallback = QStringLiteral("请求失败，请稍后重试");
    // The rows show which input wins. A 503 keeps code 40101 but stays a server failure with a
    // fixed message, and a 401 counts as unauthorized only when the body has a sign-in code. The
    // text code "40102" is read as a number, code 0 is reported as no code, and messages are
    // trimmed. A body that is plain text is treated as missing, so its 40001 is not picked up.
    const std::vector<MapperCase> cases = {
        {"503 with a sign-in code stays a server failure", HttpErrorKind::badResponse, 503,
            Json{{"code", 40101}, {"message", "expired"}}, ApiExceptionType::server,
            QStringLiteral("服务器暂时不可用，请稍后重试"), 40101, std::nullopt},
        {"401 with 40102", HttpErrorKind::badResponse, 401, Json{{"code", "40102"}, {"message", " 请重新登录 "}},
            ApiExceptionType::unauthorized, QStringLiteral("请重新登录"), 40102, std::nullopt},
        {"401 without body", HttpErrorKind::badResponse, 401, Json(), ApiExceptionType::server,
            QStringLiteral("暂时无法确认登录状态，请稍后重试"), std::nullopt, std::nullopt},
        {"404 with code 0", HttpErrorKind::badResponse, 404, Json{{"code", 0}, {"message", "没有找到"}},
            ApiExceptionType::business, QStringLiteral("没有找到"), std::nullopt, std::nullopt},
        {"404 without code or message", HttpErrorKind::badResponse, 404, Json::object(), ApiExceptionType::business,
            fallback, std::nullopt, std::nullopt},
        {"422 trimmed with data", HttpErrorKind::badResponse, 422,
            Json{{"code", 42201}, {"message", "  昵称已被占用  "}, {"data", {{"field", "nickname"}}}},
            ApiExceptionType::business, QStringLiteral("昵称已被占用"), 42201, Json{{"field", "nickname"}}},
        {"connection refused", HttpErrorKind::connectionError, std::nullopt, Json(), ApiExceptionType::connection,
            QStringLiteral("网络连接失败，请检查网络设置"), std::nullopt, std::nullopt},
        {"receive time-out", HttpErrorKind::receiveTimeout, std::nullopt, Json(), ApiExceptionType::timeout,
            QStringLiteral("网络请求超时，请稍后重试"), std::nullopt, std::nullopt},
        {"cancelled", HttpErrorKind::cancel, std::nullopt, Json(), ApiExceptionType::cancelled,
            QStringLiteral("请求已取消"), std::nullopt, std::nullopt},
        {"bad certificate", HttpErrorKind::badCertificate, std::nullopt, Json(), ApiExceptionType::badCertificate,
            QStringLiteral("服务器证书校验失败"), std::nullopt, std::nullopt},
        {"a 3xx is unknown", HttpErrorKind::badResponse, 302, Json{{"message", "moved"}}, ApiExceptionType::unknown,
            QStringLiteral("moved"), std::nullopt, std::nullopt},
        {"a text body is no body", HttpErrorKind::badResponse, 400, Json("code 40001"), ApiExceptionType::business,
            fallback, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const ApiException mapped = ApiExceptionMapper::fromHttpError(errorWith(c.kind, c.status, c.body));
        EXPECT_EQ(mapped.type(), c.type);
        EXPECT_EQ(mapped.message(), c.message);
        EXPECT_EQ(mapped.code(), c.code);
        // The status passes through unchanged, including the empty one of failures without a
        // response.
        EXPECT_EQ(mapped.statusCode(), c.status);
        EXPECT_EQ(mapped.data(), c.data);
    }
}

TEST(ApiExceptionMapperTest, KeepsTraceIdAndCause)
{
    // A null trace_id does not hide traceId, and the number 77 is turned into text.
    const auto mapped = ApiExceptionMapper::fromHttpError(
        errorWith(HttpErrorKind::badResponse, 500, Json{{"trace_id", nullptr}, {"traceId", 77}}));
    EXPECT_EQ(mapped.traceId(), QStringLiteral("77"));
    // Rethrowing an empty exception_ptr is undefined, so the test has to stop here if there is no
    // cause.
    ASSERT_TRUE(mapped.cause());
    EXPECT_THROW(std::rethrow_exception(mapped.cause()), HttpError);
    // When both spellings hold a value, trace_id wins over traceId.
    const auto business = ApiExceptionMapper::fromHttpError(
        errorWith(HttpErrorKind::badResponse, 400, Json{{"code", 1}, {"trace_id", "abc"}, {"traceId", "def"}}));
    EXPECT_EQ(business.traceId(), QStringLiteral("abc"));
}

TEST(ApiDecodersTest, IntegerObjectAndList)
{
    EXPECT_EQ(ApiDecoders::integer(Json(7)), 7);
    // Fractions are cut off toward zero, not rounded: 7.9 gives 7 and -7.9 gives -7.
    EXPECT_EQ(ApiDecoders::integer(Json(7.9)), 7);
    EXPECT_EQ(ApiDecoders::integer(Json(-7.9)), -7);
    EXPECT_EQ(ApiDecoders::integer(Json("7")), 7);
    // Text must be a number as a whole, so "7a" fails where "7" passes; null, an object and a
    // boolean are not converted to 0 or 1.
    for (const Json &bad : {Json("7a"), Json(), Json::object(), Json(true)}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_THROW((void)ApiDecoders::integer(bad), JsonFormatError);
    }
    EXPECT_THROW((void)ApiDecoders::object(Json::array()), JsonFormatError);
    const std::function<qint64(const Json &)> id = [](const Json &item) { return item.at("id").get<qint64>(); };
    EXPECT_TRUE(ApiDecoders::list(Json::array(), id).isEmpty());
    // The list keeps the order of the JSON array, here 2 before 1.
    EXPECT_EQ(ApiDecoders::list(Json::parse(R"([{"id":2},{"id":1}])"), id), (QList<qint64>{2, 1}));
    EXPECT_THROW((void)ApiDecoders::list(Json::object(), id), JsonFormatError);
    // The list checks that each element is an object before the item decoder could touch it, so
    // the 3 fails with the object message and not with an error from at().
    try {
        (void)ApiDecoders::list(Json::parse(R"([{"id":2},3])"), id);
        FAIL() << "an element that is not an object must fail";
    } catch (const JsonFormatError &error) {
        EXPECT_STREQ(error.what(), "响应 data 必须是 JSON 对象");
    }
}

} // namespace
