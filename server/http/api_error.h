#pragma once

#include "core/json.h"

#include <QString>

#include <exception>

// A refusal in the API's own terms: the HTTP status, the envelope's business code and its Chinese message, and
// optional data. A handler throws it; the router answers it as the error envelope.
class ApiError final : public std::exception {
public:
    ApiError(int httpStatus, qint64 code, QString message, Json data = nullptr)
        : m_httpStatus(httpStatus)
        , m_code(code)
        , m_message(std::move(message))
        , m_data(std::move(data))
    {
    }

    [[nodiscard]] int httpStatus() const { return m_httpStatus; }
    [[nodiscard]] qint64 code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] const Json &data() const { return m_data; }
    [[nodiscard]] const char *what() const noexcept override { return "ApiError"; }

    // The common refusals, with the codes every endpoint family shares.
    [[nodiscard]] static ApiError badRequest(const QString &message = QStringLiteral("请求参数错误"))
    {
        return {400, 40001, message};
    }
    [[nodiscard]] static ApiError unauthorized(qint64 code = 40101, const QString &message = QStringLiteral("登录已过期，请重新登录"))
    {
        return {401, code, message};
    }
    [[nodiscard]] static ApiError forbidden(const QString &message = QStringLiteral("没有权限执行此操作"))
    {
        return {403, 40301, message};
    }
    [[nodiscard]] static ApiError notFound(const QString &message = QStringLiteral("内容不存在或已删除"))
    {
        return {404, 40401, message};
    }
    // A versioned update whose If-Match no longer names the stored version.
    [[nodiscard]] static ApiError stale(const QString &message = QStringLiteral("内容已更新，请刷新后重试"))
    {
        return {409, 40904, message};
    }
    [[nodiscard]] static ApiError conflict(qint64 code, const QString &message) { return {409, code, message}; }
    [[nodiscard]] static ApiError unprocessable(qint64 code, const QString &message, Json data = nullptr)
    {
        return {422, code, message, std::move(data)};
    }

private:
    int m_httpStatus;
    qint64 m_code;
    QString m_message;
    Json m_data;
};
