#pragma once

#include "main/consent_stage.h"
#include "providers/provider_override.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class ChatCacheFiles;
class Clock;
class ReadOncePages;
class DiagnosticErrors;
class LegalRuntime;
class PreferencesStore;
class SecureSessionPersistence;
class SecureStore;
class SessionStartupGate;
class QWidget;

// What the loaders open and call; the application's real ones by default (defaults()), test doubles in tests.
struct StartupDependencies final {
    // Opened once per process, on the first application load.
    std::function<std::shared_ptr<PreferencesStore>()> openPreferences;
    std::shared_ptr<SecureStore> secureStore;
    Clock *clock = nullptr;
    // The chat read cache: its switch (off in this configuration) and its files (the platform's when null).
    // Its keys and bindings live in secureStore, so that they outlast the process like its database does.
    bool chatReadCacheEnabled = false;
    std::shared_ptr<ChatCacheFiles> chatCacheFiles;
    QString environment;
    QString apiBase;
    ConsentStage consent;
    // The legal state of this start: the consent stage loads it and the application's container reads it, so
    // every start (also a second one inside the process) begins from a runtime of its own. None: the container
    // has one of its own, wired to nothing.
    std::shared_ptr<LegalRuntime> legalRuntime;
    // The run's diagnostics log: the start-up consent upload and the application's clients record into it.
    // None: the application's container keeps a log of its own.
    std::shared_ptr<DiagnosticErrors> diagnostics;
    // Laid over the application container's own overrides (a journey's shorter timings); none in the application.
    std::vector<ProviderOverride> overrides;
    // The pages the start read once (the font files' pages the first window brought in, the loader's relocation
    // tables), handed back once that window has settled; none in tests (nothing is handed back).
    std::shared_ptr<ReadOncePages> readOncePages;

    // The preferences file under the application-data directory, the system credential store (time-limited),
    // and the rest as overStores() gives it.
    [[nodiscard]] static StartupDependencies defaults();
    // This build's dependencies over the given stores: the system clock, the environment and API base of
    // AppConfig::current(), a new legal runtime reading the same preferences and the bound consent stage over it.
    // openPreferences is called at most once; its store is kept for the process.
    [[nodiscard]] static StartupDependencies overStores(
        std::function<std::shared_ptr<PreferencesStore>()> openPreferences, std::shared_ptr<SecureStore> secureStore);
};

// The two start-up stages: the consent loader (legal release, consent gate, remote legal host) and, behind
// them, the application loader (preferences, installation, session, current user, intro guide, device id,
// consent upload) whose view is the provider container's root with the root view. Each runs inside its own
// start-up gate.
class StartupLoaders final : public std::enable_shared_from_this<StartupLoaders> {
public:
    static inline const QString kConsentFailure = QStringLiteral("协议文件校验失败，请重试");
    static inline const QString kApplicationFailure = QStringLiteral("暂时无法确认登录或协议状态，请联网后重试");

    explicit StartupLoaders(StartupDependencies dependencies);
    ~StartupLoaders();

    // The first gate: over loadConsentApplication, no reset action.
    [[nodiscard]] std::unique_ptr<SessionStartupGate> makeConsentGate();
    // The second gate: over loadApplication, with clearInvalidSession as its reset action.
    [[nodiscard]] std::unique_ptr<SessionStartupGate> makeApplicationGate();

    [[nodiscard]] QCoro::Task<std::unique_ptr<QWidget>> loadConsentApplication();
    [[nodiscard]] QCoro::Task<std::unique_ptr<QWidget>> loadApplication();
    // Stores the signed-out marker in place of the unreadable session snapshot.
    [[nodiscard]] QCoro::Task<void> clearInvalidSession();

    [[nodiscard]] const std::shared_ptr<SecureSessionPersistence> &persistence() const { return m_persistence; }

private:
    [[nodiscard]] std::shared_ptr<PreferencesStore> preferences();

    StartupDependencies m_dependencies;
    std::shared_ptr<SecureSessionPersistence> m_persistence;
    std::shared_ptr<PreferencesStore> m_preferences;
};
