#pragma once

#include "routes/app_router_environment.h"
#include "routes/router_bindings.h"

#include <memory>

class OfflineStatusSource;
class ProviderContainer;

// The router's environment over the provider container: the session store, the bound intro guide and
// companion status, the container's pending share link and remembered companion link. The router provider
// forwards the change notifications it listens to through notify*().
class ProviderRouterEnvironment final : public AppRouterEnvironment {
    Q_OBJECT

public:
    ProviderRouterEnvironment(ProviderContainer &container, RouterBindings bindings);
    ~ProviderRouterEnvironment() override;

    [[nodiscard]] RouterSession session() const override;
    [[nodiscard]] int completedIntroVersion() const override;
    [[nodiscard]] PendingShareLink &pendingShareLink() override;
    void rememberCompanionLink(const QString &location, const std::optional<QString> &userId) override;
    [[nodiscard]] std::optional<QString> peekCompanionLink(const std::optional<QString> &userId) override;
    void clearCompanionLink() override;
    void invalidateCompanionStatus() override;
    [[nodiscard]] QCoro::Task<RouterCompanionFlags> companionStatus() override;
    [[nodiscard]] bool allowsCompanionRoute(const RouterCompanionFlags &status, const QString &location) const override;
    void preloadHomeForRoute(const QString &path) override;
    [[nodiscard]] std::shared_ptr<OfflineStatusSource> offlineStatusSource() override;
    void attachShell(MainShell &shell) override;

    [[nodiscard]] static RouterCompanionFlags flagsOf(const CompanionStatus &status);

    void notifySessionChanged() { Q_EMIT sessionChanged(); }
    void notifyIntroGuideChanged() { Q_EMIT introGuideChanged(); }
    void notifyCompanionStatus(const std::optional<CompanionStatus> &previous, const CompanionStatus &next);

private:
    ProviderContainer &m_container;
    RouterBindings m_bindings;
};
