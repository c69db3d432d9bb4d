/*
 * Answers yes or no for sign-in input by its format alone, without saying which condition failed.
 * The checks are independent, and only the mobile one trims its input itself.
 */
#include "utils/input_validators.h"

#include "utils/text.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

} // namespace

bool InputValidators::isMobile(const QString &text)
{
    // Digits written out: "\d" must not match other scripts' digits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
    return pattern.match(Text::trimView(text).toString()).hasMatch();
}

bool InputValidators::isPassword(const QString &text)
{
    if (text.size() < 8 || text.size() > 64)
        return false;
    // Other characters are allowed but satisfy neither condition: "пароль12" is long enough and
    // has digits, yet fails for want of an ASCII letter.
    return std::any_of(text.begin(), text.end(), isAsciiLetter) && std::any_of(text.begin(), text.end(), isAsciiDigit);
}

bool InputValidators::isSmsCode(const QString &text)
{
    return text.size() == 6 && Text::parseDecimalInt(text).has_value();
}
