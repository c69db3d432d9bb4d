#pragma once

#include "routes/router_redirect.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class MainShell;
class OfflineStatusSource;
class PendingShareLink;

// The companion status flags the router's refresh and check look at.
struct RouterCompanionFlags final {
    bool enabled = false;
    bool historyEnabled = false;
    bool salesEnabled = false;

    friend bool operator==(const RouterCompanionFlags &, const RouterCompanionFlags &) = default;
};

// What one router reads of the rest of the client: the session, the intro guide, the two pending-link
// holders, the companion status and the home preload. The application binds it to the providers; tests
// script it. Change signals make the router re-run its redirect (after its own identity check).
class AppRouterEnvironment : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~AppRouterEnvironment() override;

    [[nodiscard]] virtual RouterSession session() const = 0;
    // 0 until the intro guide was completed once.
    [[nodiscard]] virtual int completedIntroVersion() const = 0;
    [[nodiscard]] virtual PendingShareLink &pendingShareLink() = 0;

    virtual void rememberCompanionLink(const QString &location, const std::optional<QString> &userId) = 0;
    [[nodiscard]] virtual std::optional<QString> peekCompanionLink(const std::optional<QString> &userId) = 0;
    virtual void clearCompanionLink() = 0;

    // Drops the loaded status so the next wait loads a fresh one.
    virtual void invalidateCompanionStatus() = 0;
    // The current companion status; throws when it cannot be loaded.
    [[nodiscard]] virtual QCoro::Task<RouterCompanionFlags> companionStatus() = 0;
    [[nodiscard]] virtual bool allowsCompanionRoute(const RouterCompanionFlags &status, const QString &location) const = 0;

    virtual void preloadHomeForRoute(const QString &path) = 0;

    // The page cache's window for the shell's offline status view; none behaves as the cache switched off.
    [[nodiscard]] virtual std::shared_ptr<OfflineStatusSource> offlineStatusSource() { return nullptr; }
    // Binds what the shell shows of the rest of the client (the messages badge) once it was built.
    virtual void attachShell(MainShell &shell) { (void)shell; }

Q_SIGNALS:
    void sessionChanged();
    void introGuideChanged();
    // Only for a loaded status (never while loading or failed); previous is none for the first one.
    void companionStatusChanged(std::optional<RouterCompanionFlags> previous, RouterCompanionFlags next);
};
