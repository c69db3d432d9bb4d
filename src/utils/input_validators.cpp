#include "utils/input_validators.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool isTrimmedSpace(QChar c)
{
    return c.isSpace() || c == QChar(0xFEFF);
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && isTrimmedSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isTrimmedSpace(text.back()))
        text.chop(1);
    return text;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Whether the text parses as a decimal integer (sign allowed, surrounding white space ignored).
bool parsesAsDecimalInteger(QStringView text)
{
    text = trimmed(text);
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-'))
        text = text.sliced(1);
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

} // namespace

bool InputValidators::isMobile(const QString &text)
{
    // Digits written out: "\d" must not match other scripts' digits.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("1[3-9][0-9]{9}")));
    return pattern.match(trimmed(text).toString()).hasMatch();
}

bool InputValidators::isPassword(const QString &text)
{
    if (text.size() < 8 || text.size() > 64)
        return false;
    return std::any_of(text.begin(), text.end(), isAsciiLetter) && std::any_of(text.begin(), text.end(), isAsciiDigit);
}

bool InputValidators::isSmsCode(const QString &text)
{
    return text.size() == 6 && parsesAsDecimalInteger(text);
}
