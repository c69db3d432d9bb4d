#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MobilePermissionRequester;
class RoutePermissionLease;

// What the host compares between rebuilds: the session identity (generation and user id) and whether the
// termination barrier is down.
struct MobilePermissionHostSession final {
    qint64 generation = 0;
    QString userId;
    bool active = true;

    [[nodiscard]] bool sameIdentity(const MobilePermissionHostSession &other) const
    {
        return generation == other.generation && userId == other.userId;
    }
};

// Wraps every page of the root view and shows its child unchanged. It registers itself as the shared
// permission requester's presenter, and closes its open route permission lease when the session changes,
// the barrier is raised or the navigator is replaced. No lease is opened on this desktop.
class MobilePermissionHost final : public QWidget {
    Q_OBJECT

public:
    MobilePermissionHost(QWidget *child, const QObject *navigator, MobilePermissionHostSession session,
        MobilePermissionRequester &requester, QWidget *parent = nullptr);
    ~MobilePermissionHost() override;

    // The root view was rebuilt with these arguments.
    void update(const QObject *navigator, MobilePermissionHostSession session);
    // Replaces (and closes) the current lease; used by a presenter flow.
    void openLease(std::function<void()> close);
    [[nodiscard]] bool hasOpenLease() const;
    [[nodiscard]] QWidget *child() const { return m_child; }

private:
    void closeLease();

    QWidget *m_child = nullptr;
    MobilePermissionRequester &m_requester;
    const QObject *m_navigator = nullptr;
    MobilePermissionHostSession m_session;
    std::unique_ptr<RoutePermissionLease> m_lease;
};
