#pragma once

#include <QString>

// The checks the sign-in, registration and password screens pair with their messages
// ("请输入正确的手机号", "请输入6位验证码", "密码至少8位，且必须包含字母和数字").
class InputValidators final {
public:
    InputValidators() = delete;

    // A mainland mobile number: after trimming, 1, then 3 to 9, then nine more digits.
    [[nodiscard]] static bool isMobile(const QString &text);
    // 8 to 64 UTF-16 units (not trimmed) with at least one ASCII letter and one decimal digit.
    [[nodiscard]] static bool isPassword(const QString &text);
    // Exactly 6 units that parse as a decimal integer: an optional sign and surrounding white space
    // are accepted by that parse, so "+12345" passes; callers pass the trimmed input.
    [[nodiscard]] static bool isSmsCode(const QString &text);
};
