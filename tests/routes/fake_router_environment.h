#pragma once

#include "routes/app_router_environment.h"
#include "stores/navigation/pending_share_link.h"

#include "async/completer.h"

#include <QStringList>

#include <chrono>
#include <memory>

namespace testsupport {
class FakeClock;
}

// A scripted environment: a session and intro version the test sets, an in-memory pending share link,
// a remembered companion link that expires after 30 minutes on a fake clock, and a companion status
// the test settles.
class FakeRouterEnvironment final : public AppRouterEnvironment {
    Q_OBJECT

public:
    explicit FakeRouterEnvironment(testsupport::FakeClock &clock);

    RouterSession sessionValue;
    int introVersion = 0;
    PendingShareLink shareLink;
    // When set, companionStatus() waits for the test to complete or fail this.
    std::shared_ptr<Completer<RouterCompanionFlags>> pendingStatus;
    RouterCompanionFlags status {true, true, true};
    bool statusFails = false;
    int statusInvalidations = 0;
    QStringList preloaded;

    [[nodiscard]] RouterSession session() const override { return sessionValue; }
    [[nodiscard]] int completedIntroVersion() const override { return introVersion; }
    [[nodiscard]] PendingShareLink &pendingShareLink() override { return shareLink; }
    void rememberCompanionLink(const QString &location, const std::optional<QString> &userId) override;
    [[nodiscard]] std::optional<QString> peekCompanionLink(const std::optional<QString> &userId) override;
    void clearCompanionLink() override { m_link.reset(); }
    [[nodiscard]] bool hasCompanionLink() const { return m_link.has_value(); }
    void invalidateCompanionStatus() override { ++statusInvalidations; }
    [[nodiscard]] QCoro::Task<RouterCompanionFlags> companionStatus() override;
    [[nodiscard]] bool allowsCompanionRoute(const RouterCompanionFlags &flags, const QString &location) const override;
    void preloadHomeForRoute(const QString &path) override { preloaded.append(path); }

    void signIn(const QString &userId, const std::optional<QString> &nextStep = std::nullopt, qint64 generation = 1);
    void signOut(qint64 generation);

private:
    struct Link {
        QString location;
        std::optional<QString> userId;
        qint64 at = 0;
    };

    testsupport::FakeClock &m_clock;
    std::optional<Link> m_link;
};
