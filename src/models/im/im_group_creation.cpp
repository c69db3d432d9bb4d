/*
 * Checks and normalises the data for creating a group, and carries the details of a failed
 * creation. Texts are trimmed on each use while the stored fields stay as given, so code reading a
 * field directly must trim it itself.
 */
#include "models/im/im_group_creation.h"

#include <QSet>

bool ImGroupCreationRequest::isUsable() const
{
    return !groupId.trimmed().isEmpty() && !groupType.trimmed().isEmpty() && !groupName.trimmed().isEmpty()
        && !creationTicket.trimmed().isEmpty();
}

QString ImGroupCreationRequest::callbackIntroduction() const
{
    return QStringLiteral("nuvo:cg:") + creationTicket.trimmed();
}

QStringList ImGroupCreationRequest::normalizedInitialMemberImUserIds() const
{
    QStringList ids;
    // The set answers whether an id was seen while the list keeps first-seen order: " a", "b",
    // "a", "" gives "a", "b".
    QSet<QString> seen;
    for (const QString &raw : initialMemberImUserIds) {
        const QString id = raw.trimmed();
        if (id.isEmpty() || seen.contains(id))
            continue;
        seen.insert(id);
        ids.append(id);
    }
    return ids;
}

QString toString(ImGroupCreationFailureKind kind)
{
    switch (kind) {
    case ImGroupCreationFailureKind::NotStarted:
        return QStringLiteral("ImGroupCreationFailureKind.notStarted");
    case ImGroupCreationFailureKind::Rejected:
        return QStringLiteral("ImGroupCreationFailureKind.rejected");
    case ImGroupCreationFailureKind::Unknown:
        return QStringLiteral("ImGroupCreationFailureKind.unknown");
    }
    return {};
}

// The base class gets ImFailureKind::Unknown whatever the code; the finer outcome is read from
// failureKind().
ImGroupCreationException::ImGroupCreationException(
    QString message, std::optional<qint64> code, ImGroupCreationFailureKind failureKind, QString stage)
    : ImClientException(std::move(message), code, ImFailureKind::Unknown)
    , m_failureKind(failureKind)
    , m_stage(std::move(stage))
{
}
