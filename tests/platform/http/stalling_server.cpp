#include "stalling_server.h"

#include <QTcpSocket>

StallingServer::StallingServer(Mode mode, QObject *parent)
    : QObject(parent)
{
    if (mode == Mode::hangConnects)
        m_server.setListenBacklogSize(0);
    if (!m_server.listen(QHostAddress::LocalHost, 0))
        return;
    // Nothing is taken from the kernel's queue: the event loop never gets to accept.
    m_server.pauseAccepting();
    if (mode == Mode::ignoreRequests) {
        m_ready = true;
        return;
    }
    // With a backlog of 0 Linux queues one connection; the first filler takes that place.
    auto *filler = new QTcpSocket(this);
    filler->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    m_fillers.append(filler);
    m_ready = filler->waitForConnected(1000);
    auto *overflow = new QTcpSocket(this);
    overflow->connectToHost(QHostAddress::LocalHost, m_server.serverPort());
    m_fillers.append(overflow);
}

StallingServer::~StallingServer()
{
    for (QTcpSocket *filler : std::as_const(m_fillers))
        filler->abort();
}

QString StallingServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:") + QString::number(m_server.serverPort());
}
