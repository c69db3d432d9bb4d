#pragma once

#include "async/single_flight.h"
#include "providers/provider.h"
#include "services/permissions/mobile_permission_kind.h"

#include <QObject>
#include <QPointer>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

// The requester of operating-system permissions, one per provider container (mobilePermissionRequesterProvider).
// Concurrent requests for the
// same permission share one request; the host view of the root registers itself as the presenter. On this
// desktop nothing is ever asked or queried: the default status reader and requester answer "granted" at
// once, so callers (camera choices, share) go straight on to the picker or share call.
class MobilePermissionRequester final {
public:
    using StatusFunction = std::function<QCoro::Task<MobilePermissionStatus>(MobilePermissionKind)>;

    // Empty functions mean the desktop answer.
    explicit MobilePermissionRequester(StatusFunction statusReader = {}, StatusFunction requester = {});
    MobilePermissionRequester(const MobilePermissionRequester &) = delete;
    MobilePermissionRequester &operator=(const MobilePermissionRequester &) = delete;

    // The desktop's answer to every status read and request: granted, without asking anyone.
    [[nodiscard]] static QCoro::Task<MobilePermissionStatus> desktopAnswer(MobilePermissionKind kind);

    [[nodiscard]] QCoro::Task<MobilePermissionStatus> status(MobilePermissionKind kind);
    // Reads the status and asks only when it is not granted; a second call for the same kind while one is
    // in flight joins it. The kind joins the permission set once it was asked.
    [[nodiscard]] QCoro::Task<MobilePermissionStatus> request(MobilePermissionKind kind);
    [[nodiscard]] bool isInFlight(MobilePermissionKind kind) const;
    [[nodiscard]] bool wasAsked(MobilePermissionKind kind) const { return m_asked->contains(kind); }

    void setPresenter(QObject *presenter);
    // Clears the presenter only when it is the given one (a newer host may have replaced it).
    void clearPresenter(const QObject *presenter);
    [[nodiscard]] QObject *presenter() const { return m_presenter.data(); }

private:
    [[nodiscard]] static QCoro::Task<MobilePermissionStatus> runRequest(StatusFunction statusReader,
        StatusFunction requester, MobilePermissionKind kind, std::shared_ptr<QSet<MobilePermissionKind>> asked);
    [[nodiscard]] SingleFlight<MobilePermissionStatus> &flightOf(MobilePermissionKind kind);

    StatusFunction m_statusReader;
    StatusFunction m_requester;
    QPointer<QObject> m_presenter;
    std::map<MobilePermissionKind, std::unique_ptr<SingleFlight<MobilePermissionStatus>>> m_inFlight;
    // Shared with runs in flight, which may end after a test's requester is gone.
    std::shared_ptr<QSet<MobilePermissionKind>> m_asked = std::make_shared<QSet<MobilePermissionKind>>();
};

// The container's requester with the desktop's answers; lives as long as the container.
extern const Provider<std::shared_ptr<MobilePermissionRequester>> mobilePermissionRequesterProvider;
