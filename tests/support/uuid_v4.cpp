#include "support/uuid_v4.h"

#include <QRegularExpression>

#include <string>

namespace testsupport {

bool isUuidV4(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    return pattern.match(text).hasMatch();
}

bool isUuidV4(const QByteArray &text)
{
    return isUuidV4(QString::fromLatin1(text));
}

bool isUuidV4(const Json &value)
{
    return value.is_string() && isUuidV4(QString::fromStdString(value.get<std::string>()));
}

} // namespace testsupport
