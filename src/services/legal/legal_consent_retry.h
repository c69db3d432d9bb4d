#pragma once

#include "async/cancel_token.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class LegalConsentRepository;
class LegalRuntime;
class PreferencesStore;
class RemoteLegalState;

// Uploads every consent proof still pending for one signed-in account: the base proof, the acceptance events of
// the current remote legal state that belong to the account, and those left by earlier builds. Runs at start, when
// the application returns to the foreground, every 300 s and on every change of the remote legal state; a trigger
// during a run is dropped. Upload marks make each proof go to each account once. Every failure ends the run
// silently; the next trigger starts over. Disposal cancels the request in flight and sets no mark for it.
class LegalConsentRetry final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kInterval{300};

    struct Dependencies {
        QString userId;
        std::shared_ptr<LegalConsentRepository> consents;
        // The run's legal runtime: its release and base consent proof.
        std::shared_ptr<LegalRuntime> legal;
        // May be null; its account is set to userId while this retry lives.
        std::shared_ptr<RemoteLegalState> remoteState;
        // The session is still authenticated with the same user id and generation.
        std::function<bool()> sessionCurrent;
        std::function<std::shared_ptr<PreferencesStore>()> preferences;
        Clock *clock = nullptr;
    };

    explicit LegalConsentRetry(Dependencies dependencies, QObject *parent = nullptr);
    ~LegalConsentRetry() override;

    // Runs once now and arms the triggers.
    void start();
    void dispose();

    // One run, unless one is going on or the session moved on.
    [[nodiscard]] QCoro::Task<void> sync();
    [[nodiscard]] bool isRunning() const { return m_running; }

Q_SIGNALS:
    // After every run that started, however it ended.
    void runFinished();

private:
    void trigger();
    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] QCoro::Task<void> uploadPending();

    Dependencies m_dependencies;
    CancelTokenPtr m_cancelToken = CancelToken::create();
    std::unique_ptr<ClockTimer> m_timer;
    QMetaObject::Connection m_stateConnection;
    QMetaObject::Connection m_lifecycleConnection;
    bool m_running = false;
    bool m_disposed = false;
};
