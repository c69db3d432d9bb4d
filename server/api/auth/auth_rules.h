#pragma once

#include <QString>

class ApiError;

// The account rules every sign-in, registration and password request shares, and the refusals they answer.
namespace authRules {

// The phone as the platform keeps it: trimmed, blanks removed, a leading "+86" dropped once.
[[nodiscard]] QString normalizedPhone(const QString &phone);
// A mainland mobile number (eleven digits starting 13 to 19); a 400 with the Chinese message otherwise.
void requireMobile(const QString &phone);
// "phone_country_code" is "+86" or absent; the platform serves no other region.
void requireCountryCode(const QString &countryCode);
// Six digits; a 400 otherwise.
void requireSmsCode(const QString &code);
// 8 to 64 characters holding both letters and digits; a 400 otherwise.
void requirePassword(const QString &password);
[[nodiscard]] bool isSmsScene(const QString &scene);
// "138****0001".
[[nodiscard]] QString maskedPhone(const QString &phone);

// The refusals of the account family.
[[nodiscard]] ApiError wrongPassword();
[[nodiscard]] ApiError wrongSmsCode();
[[nodiscard]] ApiError phoneRegistered();
[[nodiscard]] ApiError phoneNotRegistered();
[[nodiscard]] ApiError tooManySmsRequests();
[[nodiscard]] ApiError tooManyPasswordAttempts();
// Outside accounts are not offered by this platform: every provider is an unconfigured one.
[[nodiscard]] ApiError providerNotConfigured();
// A sign-in step that can no longer go on (an expired or unknown setup or binding token, a consent proof of a
// release the platform does not know): the client sends the user back to the sign-in page.
[[nodiscard]] ApiError cannotContinue(const QString &message);

} // namespace authRules
