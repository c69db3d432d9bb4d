#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ClockTimer;
class LegalRuntime;
class NuvoGateApp;
class QStackedLayout;
class RemoteLegalPreparation;
class RemoteLegalState;

// Stands between the consent gate and the application. Behind a start-up gate it restores the cached remote
// legal state and checks the server once before the application is first shown; then it checks again on return
// to the foreground and every 300 s (the state itself allows one network check per 6 hours). A pending
// "bootstrap" update replaces the application altogether until it is accepted (the application is then built
// anew); any other pending update covers the running application with the update page.
class RemoteLegalHost final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kRestoreFailedText = "无法读取已保存的协议，请重试";
    static constexpr int kCheckIntervalSeconds = 300;

    using ApplicationBuilder = std::function<QWidget *()>;
    // The gate's loader: the view it shows once loaded (null counts as a failed try).
    using GateLoader = std::function<QCoro::Task<std::unique_ptr<QWidget>>()>;
    // The start-up gate over the loader with the light theme, the failure message and no reset action.
    using GateBuilder = std::function<QWidget *(GateLoader loader, QString failureMessage)>;

    struct Environment {
        // A restored and checked state. Unset: a networked state over a new repository, the shipped release of
        // the legal runtime and its preferences store.
        std::function<QCoro::Task<std::shared_ptr<RemoteLegalState>>()> prepare;
        // Whether the application is in the foreground (the periodic check skips otherwise). Unset:
        // AppForeground, where only hidden or minimised is away.
        std::function<bool()> isResumed;
    };

    // `legal` is the start's legal runtime: the host installs its state there while it lives.
    RemoteLegalHost(std::shared_ptr<LegalRuntime> legal, ApplicationBuilder builder, GateBuilder gateBuilder,
        Environment environment = {}, QWidget *parent = nullptr);
    ~RemoteLegalHost() override;

    [[nodiscard]] std::shared_ptr<RemoteLegalState> remoteState() const { return m_state; }
    [[nodiscard]] QWidget *applicationView() const;
    // The update page's own app while an update is pending; null otherwise.
    [[nodiscard]] NuvoGateApp *updateLayer() const;
    [[nodiscard]] QWidget *gateView() const { return m_gate; }

    // The periodic check (public for tests): checks while the application is in the foreground.
    void onTimer();
    // Back from hidden or minimised (not a mere focus change): the remote legal state is checked again.
    void onResumed();

private:
    QCoro::Task<std::unique_ptr<QWidget>> load();
    void render();
    void check();

    std::shared_ptr<LegalRuntime> m_legal;
    ApplicationBuilder m_builder;
    Environment m_environment;
    QWidget *m_gate = nullptr;
    // The networked state of a host without a prepare of its own.
    std::unique_ptr<RemoteLegalPreparation> m_preparation;
    std::shared_ptr<RemoteLegalState> m_state;
    std::unique_ptr<ClockTimer> m_timer;
    QPointer<QWidget> m_content;
    QStackedLayout *m_layers = nullptr;
    QPointer<QWidget> m_application;
    QPointer<NuvoGateApp> m_updateLayer;
    QString m_updateKey;
};

// Before a feature that needs an optional scope ("contact_match", "diagnostic_feedback") or before password
// recovery ("bootstrap"): when that scope has an update in the runtime's remote legal state the user has not
// accepted, shows its update page above everything until it is closed. True when the feature may go on.
QCoro::Task<bool> ensureRemoteLegalScope(QWidget *context, std::shared_ptr<LegalRuntime> legal, QString scope);
