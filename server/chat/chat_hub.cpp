#include "chat/chat_hub.h"

#include <QWebSocket>

// The service itself lands with its protocol; until then every socket is closed and every call refuses.

ChatHub::ChatHub(ServerContext &context)
    : m_context(context)
{
}

ChatHub::~ChatHub() = default;

void ChatHub::createSchema()
{
}

void ChatHub::seed(const Json &)
{
}

void ChatHub::registerRoutes()
{
}

void ChatHub::accept(std::unique_ptr<QWebSocket> socket)
{
    socket->close();
}

QString ChatHub::imUserId(qint64 userId)
{
    return QStringLiteral("u%1").arg(userId);
}

qint64 ChatHub::userIdOf(const QString &imUserId)
{
    if (!imUserId.startsWith(QLatin1Char('u')))
        return 0;
    bool ok = false;
    const qint64 id = imUserId.mid(1).toLongLong(&ok);
    return ok && id > 0 ? id : 0;
}

QString ChatHub::imGroupId(qint64 chatGroupId)
{
    return QStringLiteral("@TGS#%1").arg(chatGroupId);
}

QString ChatHub::issueUserSig(qint64, qint64)
{
    return {};
}

qint64 ChatHub::sdkAppId() const
{
    return 1400000001;
}

bool ChatHub::createGroup(const QString &, const QString &, const QString &, const QString &, qint64, const QList<qint64> &)
{
    return false;
}

bool ChatHub::addGroupMembers(const QString &, const QList<qint64> &)
{
    return false;
}

bool ChatHub::removeGroupMembers(const QString &, qint64, const QList<qint64> &)
{
    return false;
}

bool ChatHub::quitGroup(const QString &, qint64)
{
    return false;
}

bool ChatHub::dismissGroup(const QString &, qint64)
{
    return false;
}

bool ChatHub::setGroupAdministrator(const QString &, qint64, qint64, bool)
{
    return false;
}

bool ChatHub::transferGroupOwner(const QString &, qint64, qint64)
{
    return false;
}

bool ChatHub::setGroupProfile(const QString &, const QString &, const QString &, const QString &, const QString &)
{
    return false;
}

QList<qint64> ChatHub::groupMemberIds(const QString &) const
{
    return {};
}

bool ChatHub::sendC2cText(qint64, qint64, const QString &)
{
    return false;
}
