#include "api/mine/network_mine_account_repository.h"

#include "api/client/network_client.h"

#include <QUrl>

NetworkMineAccountRepository::NetworkMineAccountRepository(std::shared_ptr<NetworkClient> client)
    : m_client(std::move(client))
{
}

QCoro::Task<void> NetworkMineAccountRepository::blockUser(
    QString userId, QString idempotencyKey, CancelTokenPtr cancelToken)
{
    const auto client = m_client;
    NetworkRequestArgs args;
    args.data = RequestBody(Json::object());
    args.options.headers.set(QStringLiteral("Idempotency-Key"), idempotencyKey);
    args.cancelToken = std::move(cancelToken);
    // The id travels as one path segment, whatever it holds.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(userId));
    auto blocking = client->put<bool>(
        QStringLiteral("/users/%1/block").arg(segment), [](const Json &) { return true; }, std::move(args));
    co_await std::move(blocking);
}
