/*
 * Holds the input checks and the ready-made refusals that the sign-in family shares. The require
 * functions return quietly or throw a 400, so a handler can call them in a row and go on only with
 * input that passed. The functions returning ApiError just build the error, and the caller throws
 * it.
 */
#include "api/auth/auth_rules.h"

#include "http/api_error.h"

#include <QRegularExpression>

namespace authRules {

// Blanks go before the prefix test, so "+ 86 138 0000 0001" becomes "+8613800000001" and then
// "13800000001". A bare "86" prefix stays, and requireMobile() then refuses the number for its
// length.
QString normalizedPhone(const QString &phone)
{
    QString normalized = phone.trimmed();
    normalized.remove(QLatin1Char(' '));
    if (normalized.startsWith(QLatin1String("+86")))
        normalized = normalized.mid(3);
    return normalized;
}

// Expects a phone that went through normalizedPhone(): the anchored pattern must match the whole
// text, so a leftover "+86" or a hyphen fails.
void requireMobile(const QString &phone)
{
    static const QRegularExpression mobile(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
    if (!mobile.match(phone).hasMatch())
        throw ApiError::badRequest(QStringLiteral("请输入正确的手机号"));
}

void requireCountryCode(const QString &countryCode)
{
    if (!countryCode.isEmpty() && countryCode != QLatin1String("+86"))
        throw ApiError::badRequest(QStringLiteral("暂不支持该国家或地区的手机号"));
}

void requireSmsCode(const QString &code)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{6}")));
    if (!digits.match(code).hasMatch())
        throw ApiError::badRequest(QStringLiteral("请输入6位验证码"));
}

// Letters mean A to Z in either case and digits 0 to 9; other characters are allowed but count
// only towards the length. "abcd1234" passes, "12345678" fails for want of a letter.
void requirePassword(const QString &password)
{
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    if (password.size() < 8 || password.size() > 64 || !letter.match(password).hasMatch()
        || !digit.match(password).hasMatch())
        throw ApiError::badRequest(QStringLiteral("密码至少8位，且必须包含字母和数字"));
}

bool isSmsScene(const QString &scene)
{
    return scene == QLatin1String("sign_in") || scene == QLatin1String("sign_up")
        || scene == QLatin1String("password_reset") || scene == QLatin1String("provider_phone_binding");
}

// Below seven characters the first three and last four would overlap, so a short text is hidden
// whole; an empty one stays empty.
QString maskedPhone(const QString &phone)
{
    if (phone.size() < 7)
        return phone.isEmpty() ? QString() : QStringLiteral("****");
    return phone.left(3) + QStringLiteral("****") + phone.right(4);
}

ApiError wrongPassword()
{
    return {400, 40003, QStringLiteral("手机号或密码错误")};
}

ApiError wrongSmsCode()
{
    return {400, 40005, QStringLiteral("验证码错误或已过期，请重新获取")};
}

ApiError phoneRegistered()
{
    return {409, 40006, QStringLiteral("该手机号已注册，请直接登录")};
}

ApiError phoneNotRegistered()
{
    return {404, 40007, QStringLiteral("该手机号尚未注册")};
}

ApiError tooManySmsRequests()
{
    return {429, 42901, QStringLiteral("验证码发送过于频繁，请一分钟后再试")};
}

ApiError tooManyPasswordAttempts()
{
    return {429, 42902, QStringLiteral("密码错误次数过多，请稍后再试或使用验证码登录")};
}

ApiError providerNotConfigured()
{
    return {400, 40010, QStringLiteral("该登录方式尚未完成配置")};
}

ApiError cannotContinue(const QString &message)
{
    return {400, 40004, message};
}

} // namespace authRules
