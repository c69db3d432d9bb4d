#pragma once

#include "async/cancel_token.h"
#include "async/serial_queue.h"
#include "async/shared_task.h"
#include "models/chat/group_capture_event.h"
#include "platform/capture/screen_capture_monitor.h"
#include "platform/session/session_identity.h"
#include "providers/broadcast.h"
#include "stores/groups/group_capture_coordinator.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <memory>

class Clock;
class ClockTimer;
class GroupCapturePersistence;
class GroupCaptureRepository;
class GroupCaptureTrustStore;

// The app-wide capture coordinator over the platform's capture monitor. It follows the session identity, keeps
// the registered group surfaces and chooses the one on screen, turns screenshots and recordings seen there into
// events, queues them (journaled through the host so they survive a restart) and reports them one at a time,
// oldest first, retrying with a back-off. Each group context it prepares is also given to the trust store that
// the chat mapper checks capture notices against. Every asynchronous step gives up once the account generation
// moved on or the coordinator was disposed; every event removed other than by its acceptance is dropped with a
// reason, and the reasons that mean an alert may be missing set the delivery warning.
class NativeGroupCaptureCoordinator final : public QObject, public GroupCaptureCoordinator {
    Q_OBJECT

public:
    static constexpr qsizetype kMaxSeenSignals = 256;
    static constexpr qsizetype kMaxExposureTimes = 100;

    struct Dependencies final {
        std::shared_ptr<GroupCaptureRepository> repository;
        std::shared_ptr<GroupCapturePersistence> persistence;
        std::shared_ptr<GroupCaptureTrustStore> trustStore;
        std::shared_ptr<ScreenCaptureMonitor> monitor;
        Clock *clock = nullptr;
        bool appResumed = true;
    };

    explicit NativeGroupCaptureCoordinator(Dependencies dependencies, QObject *parent = nullptr);
    ~NativeGroupCaptureCoordinator() override;

    QCoro::Task<std::optional<GroupCaptureContext>> prepareContext(qint64 chatGroupId, QString providerGroupId) override;
    void registerSurface(const GroupCaptureContext &context, const QString &key, std::function<bool()> isVisible) override;
    void surfaceVisibilityChanged() override;
    void unregisterSurface(const QString &key) override;

    // A new account empties everything and restores the journal (only for the account of the process start);
    // the task ends when that restore did. The same identity again only waits for the running restore.
    [[nodiscard]] QCoro::Task<void> setAccount(SessionIdentity identity);
    [[nodiscard]] QCoro::Task<void> refreshState();
    void handleSignal(const ScreenCaptureSignal &signal, bool isSnapshot = false);
    [[nodiscard]] QCoro::Task<void> flush();
    // The application came back to the foreground (true) or left it.
    void setAppResumed(bool resumed);
    void dispose();

    [[nodiscard]] ScreenCaptureState captureState() const { return m_captureState; }
    [[nodiscard]] std::optional<QString> deliveryWarning() const { return m_deliveryWarning; }
    [[nodiscard]] const QList<GroupCaptureEvent> &queue() const { return m_queue; }
    [[nodiscard]] qint64 queueTtlSeconds() const { return m_queueTtlSeconds; }
    [[nodiscard]] qint64 queueMaxEvents() const { return m_queueMaxEvents; }
    [[nodiscard]] bool retryScheduled() const;

Q_SIGNALS:
    void captureStateChanged(ScreenCaptureState state);
    void deliveryWarningChanged();
    // Every event removed without being accepted, and every journal failure, with its reason.
    void dropped(const QString &reason);

private:
    struct Surface final {
        GroupCaptureContext context;
        std::function<bool()> isVisible;
        Instant visibleSince;
    };

    [[nodiscard]] bool hasUser() const;
    [[nodiscard]] QString userId() const;
    [[nodiscard]] Instant now() const;
    [[nodiscard]] bool isExpired(const GroupCaptureEvent &event) const;
    [[nodiscard]] const Surface *activeSurface() const;
    void recomputeActiveSurface();
    void setCaptureState(ScreenCaptureState state);
    void setDeliveryWarning(std::optional<QString> warning);
    void interruptObservation();
    void drop(const QString &reason);
    void lowerLimits(qint64 queueTtlSeconds, qint64 queueMaxEvents);
    void removeEvent(const QString &clientEventId);
    void startFlush();
    void scheduleRetry();
    void recordExposure(const ScreenCaptureSignal &signal, Instant time);

    QCoro::Task<void> visibilityStep();
    QCoro::Task<void> monitoringSync();
    QCoro::Task<void> runMonitoringSync();
    QCoro::Task<void> waitForRestore();
    QCoro::Task<void> restoreThenFlush(qint64 generation, bool firstAccount);
    QCoro::Task<void> restoreJournal(qint64 generation, bool firstAccount);
    QCoro::Task<void> saveJournal(qint64 generation);
    QCoro::Task<void> writeJournal(qint64 generation);
    QCoro::Task<void> enqueue(GroupCaptureContext context, ScreenCaptureSignal signal, QString type, Instant time,
        std::optional<QString> cycleId);

    Dependencies m_deps;
    std::optional<SessionIdentity> m_account;
    qint64 m_generation = 0;
    qint64 m_queueTtlSeconds = GroupCaptureContext::kDefaultQueueTtlSeconds;
    qint64 m_queueMaxEvents = GroupCaptureContext::kDefaultQueueMaxEvents;
    QList<GroupCaptureEvent> m_queue;
    QStringList m_surfaceOrder;
    QHash<QString, Surface> m_surfaces;
    std::optional<QString> m_activeSurfaceKey;
    QStringList m_seenSignalOrder;
    QSet<QString> m_seenSignals;
    qint64 m_lastStateSequence = -1;
    std::optional<ScreenCaptureSignal> m_activeSignal;
    std::optional<QString> m_cycleId;
    QSet<QString> m_cycleExposures;
    QStringList m_exposureOrder;
    QHash<QString, Instant> m_exposureTimes;
    ScreenCaptureState m_captureState = ScreenCaptureState::Unknown;
    std::optional<QString> m_deliveryWarning;
    bool m_appResumed = true;
    bool m_disposed = false;
    bool m_flushing = false;
    bool m_leaveStepQueued = false; // the visibility step after an unregistration waits for the next event turn
    int m_retryAttempt = 0;
    std::unique_ptr<ClockTimer> m_retryTimer;
    CancelTokenPtr m_inFlight;
    bool m_monitoringApplied = false;
    SerialQueue m_monitoringChain;
    SerialQueue m_journalChain;
    std::optional<SharedTask<void>> m_restore;
    BroadcastConnection m_signalSubscription;
    BroadcastConnection m_errorSubscription;
};
