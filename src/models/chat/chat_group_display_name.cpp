/*
 * Chooses the name shown for a group: with a count of 5, the generated "群聊(3人)" becomes "群聊(5人)".
 */
#include "models/chat/chat_group_display_name.h"

#include "utils/json_read.h"

#include <QRegularExpression>

namespace {

const QRegularExpression &chatGroupGeneratedNamePattern()
{
    // Anchored, so a longer name that merely contains the generated form is kept.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("群聊\\([0-9]+人\\)")));
    return pattern;
}

} // namespace

QString chatGroupDisplayName(const Json &object, qint64 memberCount)
{
    const QString name = JsonRead::lenientText(object, "name", QStringLiteral("社群"));
    // A count below 1 keeps the stored number.
    if (memberCount > 0 && chatGroupGeneratedNamePattern().match(name).hasMatch())
        return QStringLiteral("群聊(") + QString::number(memberCount) + QStringLiteral("人)");
    return name;
}
