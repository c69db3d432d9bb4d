#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class NetworkClient;
struct AppearanceCommand;
struct AppearanceOperation;
struct AppearanceSnapshot;

// The signed-in member's own appearance. No Idempotency-Key or If-Match is sent: the command's operation id names
// the intent and its expected revision guards against concurrent edits. Failures are the network client's
// ApiException or the records' invalid-response error, passed through.
class AppearanceRepository {
public:
    virtual ~AppearanceRepository() = default;

    // GET "/membership/appearance/v2".
    [[nodiscard]] virtual QCoro::Task<AppearanceSnapshot> load() = 0;
    // POST "/membership/appearance/v2/commands" with the command's seven keys.
    [[nodiscard]] virtual QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) = 0;
    // GET "/membership/operations/v2/<operation id as one path segment>".
    [[nodiscard]] virtual QCoro::Task<AppearanceOperation> readOperation(QString operationId) = 0;
};

class NetworkAppearanceRepository final : public AppearanceRepository {
public:
    explicit NetworkAppearanceRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<AppearanceSnapshot> load() override;
    [[nodiscard]] QCoro::Task<AppearanceOperation> submit(AppearanceCommand command) override;
    [[nodiscard]] QCoro::Task<AppearanceOperation> readOperation(QString operationId) override;

private:
    std::shared_ptr<NetworkClient> m_client;
};
