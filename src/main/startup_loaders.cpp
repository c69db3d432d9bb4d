/*
 * Builds the two start-up stages and the dependencies they run on. The consent loader loads the
 * legal state and nests the views so that the application gate sits behind consent; the
 * application loader then restores the session, user and device id from the stores and hands them
 * to a provider container as overrides. Both stages share one preferences store, opened on first
 * use, and one secure store. The steps of loadApplication keep their order because later ones need
 * the results of earlier ones, and they may run again when the gate retries a failed load.
 */
#include "main/startup_loaders.h"

#include "api/client/app_http_client.h"
#include "api/im/friend_list_cache_providers.h"
#include "components/common/image_loader_scope.h"
#include "components/startup/session_startup_gate.h"
#include "config/app_config.h"
#include "main/app_provider_scope.h"
#include "main/legal_consent_stage.h"
#include "main/nuvo_app.h"
#include "main/request_policy_bindings.h"
#include "main/startup_device_id.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "managers/shared_preferences_qn_user_persistence.h"
#include "platform/desktop/linux_read_once_pages.h"
#include "platform/images/image_loader_provider.h"
#include "platform/logging/named_log.h"
#include "platform/session/session_providers.h"
#include "platform/storage/json_file_preferences_store.h"
#include "platform/storage/keychain_secure_store.h"
#include "providers/provider_container.h"
#include "services/payment/support_journal.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/companion/companion_installation.h"
#include "stores/companion/companion_preferences.h"
#include "services/diagnostics/diagnostic_errors.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"
#include "services/offline/primary_page_cache_providers.h"
#include "stores/auth/secure_session_persistence.h"
#include "stores/auth/session_install_bootstrap.h"
#include "stores/auth/shared_preferences_install_marker_store.h"
#include "stores/groups/chat_group_creation_draft_providers.h"
#include "stores/groups/group_member_nickname_preference.h"
#include "api/search/search_repository_providers.h"
#include "stores/home/home_content_cache_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/message_sound_preference.h"
#include "stores/mine/notification_preferences_cache_providers.h"
#include "stores/onboarding/intro_guide_persistence.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "stores/onboarding/onboarding_providers.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QWidget>

StartupDependencies StartupDependencies::defaults()
{
    // The lambda runs when the preferences are first asked for, through the wrapper that
    // overStores puts around it, so a reset file is logged once per opening and not once per
    // reader.
    StartupDependencies dependencies = overStores(
        [] {
            QString movedAside;
            auto store = JsonFilePreferencesStore::openOrReset(JsonFilePreferencesStore::defaultPath(), &movedAside);
            if (!movedAside.isEmpty())
                NamedLog::startup().event(
                    QStringLiteral("preferences_reset"), {{QStringLiteral("moved_to"), movedAside}});
            return std::shared_ptr<PreferencesStore>(std::move(store));
        },
        KeychainSecureStore::createTimeLimited());
    // Set only here: dependencies taken straight from overStores have no pages to hand back.
    dependencies.readOncePages = std::make_shared<LinuxReadOncePages>();
    return dependencies;
}

StartupDependencies StartupDependencies::overStores(
    std::function<std::shared_ptr<PreferencesStore>()> openPreferences, std::shared_ptr<SecureStore> secureStore)
{
    StartupDependencies dependencies;
    // One store per process: the legal runtime reads it before the application loader opens the rest.
    auto opened = std::make_shared<std::shared_ptr<PreferencesStore>>();
    // The slot is held through a shared pointer because this function gets copied: the copy given
    // to the legal runtime and the one the loaders call fill and read the same slot, so whichever
    // comes first opens the store for both. If the opener throws, the slot stays empty and the
    // next call tries again.
    dependencies.openPreferences = [opened, open = std::move(openPreferences)]() -> std::shared_ptr<PreferencesStore> {
        if (!*opened)
            *opened = open();
        return *opened;
    };
    dependencies.secureStore = std::move(secureStore);
    dependencies.clock = &Clock::system();
    dependencies.environment = AppConfig::current().environment;
    dependencies.apiBase = AppConfig::current().apiBaseUrl();
    dependencies.diagnostics = std::make_shared<DiagnosticErrors>();
    LegalRuntimeSetup legalSetup;
    legalSetup.preferences = dependencies.openPreferences;
    dependencies.legalRuntime = std::make_shared<LegalRuntime>(std::move(legalSetup));
    // The stage gets a session persistence of its own, built from the same store, environment and
    // API base that the StartupLoaders constructor uses for its one. These fields, the legal
    // runtime and the diagnostics log must therefore be set before this call.
    dependencies.consent = legalConsentStage(dependencies.legalRuntime,
        std::make_shared<SecureSessionPersistence>(
            dependencies.secureStore, dependencies.environment, dependencies.apiBase),
        dependencies.diagnostics);
    return dependencies;
}

// The argument has been moved from by the time m_persistence is built, so its initializer reads
// m_dependencies. That needs m_dependencies to stay declared before m_persistence in the class.
StartupLoaders::StartupLoaders(StartupDependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_persistence(std::make_shared<SecureSessionPersistence>(
          m_dependencies.secureStore, m_dependencies.environment, m_dependencies.apiBase))
{
    // The gates and loadApplication dereference the clock without a check and rely on this
    // default.
    if (!m_dependencies.clock)
        m_dependencies.clock = &Clock::system();
}

StartupLoaders::~StartupLoaders() = default;

std::unique_ptr<SessionStartupGate> StartupLoaders::makeConsentGate()
{
    // The gate's action holds a strong reference, so the loaders live as long as the gate can
    // still load or retry. shared_from_this throws unless a shared_ptr already owns this object.
    const std::shared_ptr<StartupLoaders> self = shared_from_this();
    return std::make_unique<SessionStartupGate>([self] { return self->loadConsentApplication(); },
        SessionStartupGate::ResetAction(), NuvoTheme::light(), kConsentFailure, *m_dependencies.clock);
}

std::unique_ptr<SessionStartupGate> StartupLoaders::makeApplicationGate()
{
    const std::shared_ptr<StartupLoaders> self = shared_from_this();
    // Both actions work on the same m_persistence: what the reset stores is what the next load
    // restores from.
    return std::make_unique<SessionStartupGate>([self] { return self->loadApplication(); },
        [self] { return self->clearInvalidSession(); }, NuvoTheme::light(), kApplicationFailure,
        *m_dependencies.clock);
}

QCoro::Task<std::unique_ptr<QWidget>> StartupLoaders::loadConsentApplication()
{
    // Kept in the coroutine frame, so that the object survives the awaits even if the gate that
    // started the load is gone.
    const std::shared_ptr<StartupLoaders> self = shared_from_this();
    const ConsentStage consent = m_dependencies.consent;
    // The legal runtime is loaded before the earlier consent is looked up; an exception from
    // either one leaves through the task, and no view is built.
    auto loading = consent.legalRuntimeLoad();
    co_await std::move(loading);
    auto checking = consent.hasPreviousConsent();
    const bool previousConsent = co_await std::move(checking);

    // Weak, because this builder goes into the view that the loader returns, and that view should
    // not keep the loaders alive. Once they are gone the builder gives a null widget.
    const std::weak_ptr<StartupLoaders> weak = self;
    ConsentStage::Builder applicationGate = [weak]() -> std::unique_ptr<QWidget> {
        const auto loaders = weak.lock();
        return loaders ? std::unique_ptr<QWidget>(loaders->makeApplicationGate()) : nullptr;
    };
    const auto remoteLegalHost = consent.remoteLegalHost;
    ConsentStage::Builder behindConsent = [remoteLegalHost, applicationGate] {
        return remoteLegalHost(applicationGate);
    };
    // From the outside in, the views are the consent gate, the remote legal host and the
    // application gate; each gets the next one as a builder rather than as a finished widget.
    co_return consent.privacyConsentGate(previousConsent, behindConsent);
}

QCoro::Task<std::unique_ptr<QWidget>> StartupLoaders::loadApplication()
{
    // Also keeps deps valid, which is a reference into this object and is read again after the
    // awaits.
    const std::shared_ptr<StartupLoaders> self = shared_from_this();
    const StartupDependencies &deps = m_dependencies;
    Clock &clock = *deps.clock;

    // 1. The preferences store of this process.
    const std::shared_ptr<PreferencesStore> prefs = preferences();

    // 2. The installation identity; its failures do not stop the start.
    try {
        // The task is awaited inside the try block, so a failure during the wait is logged here
        // just like one thrown by the call itself.
        auto observing = CompanionInstallation::observe(*prefs, clock);
        (void)co_await std::move(observing);
    } catch (...) {
        NamedLog::startup().event(QStringLiteral("companion_installation"), {{QStringLiteral("outcome"), QStringLiteral("failure")}});
    }

    // 3. The stored session, wiped first on the first start after an installation. A damaged snapshot fails
    // the load with a format error, which lets the gate offer "重新登录".
    const SessionInstallBootstrap bootstrap(m_persistence, std::make_shared<SharedPreferencesInstallMarkerStore>(prefs));
    auto restoring = bootstrap.restore();
    // Empty when there is no session to restore. The load goes on all the same: step 4 then binds
    // no user and step 7 gets the empty value.
    const std::optional<AuthTokenSnapshot> snapshot = co_await std::move(restoring);

    // 4. The cached current user; without it the user is loaded from the service after start-up.
    // The manager of this start only: a restart inside the process begins again from the preferences.
    const auto userManager = std::make_shared<QNUserManager>(
        std::make_shared<SharedPreferencesQNUserPersistence>([prefs] { return prefs; }, Clock::system()));
    // When reading the record fails, the manager stays bound to the snapshot's user id but holds
    // no record for it, so currentUser() is empty while a later updateUser for that id is still
    // accepted.
    try {
        auto restoringUser = userManager->restoreUser(snapshot ? snapshot->userId : std::optional<QString>());
        co_await std::move(restoringUser);
    } catch (...) {
        NamedLog::startup().event(QStringLiteral("current_user_restore"), {{QStringLiteral("outcome"), QStringLiteral("failure")}});
    }

    // 5. The completed intro guide version.
    const auto introGuide = std::make_shared<SharedPreferencesIntroGuidePersistence>(prefs);
    const int introVersion = introGuide->readCompletedVersion();

    // 6. The device id, created once.
    const QString deviceId = StartupDeviceId::readOrCreate(*prefs, clock);

    // 7. A pending consent proof of the restored account; gives the tokens to start with.
    auto syncing = deps.consent.syncLegalAccount(deviceId, snapshot);
    // The container starts from these tokens and not from the snapshot, so the overrides have to
    // be built after this step.
    const std::optional<AuthTokenSnapshot> tokens = co_await std::move(syncing);

    // 8. System back handling has no effect on the desktop. 9. The container and the root view.
    std::vector<ProviderOverride> overrides {
        sessionPersistenceProvider.overrideWithValue(std::static_pointer_cast<SessionPersistence>(m_persistence)),
        initialAuthTokensProvider.overrideWithValue(tokens),
        deviceIdProvider.overrideWithValue(deviceId),
        introGuidePersistenceProvider.overrideWithValue(std::static_pointer_cast<IntroGuidePersistence>(introGuide)),
        initialIntroGuideVersionProvider.overrideWithValue(introVersion),
        primaryPageCacheSetupProvider.overrideWithValue(PrimaryPageCacheSetup {false, prefs, deps.secureStore}),
        chatReadCacheSetupProvider.overrideWithValue(
            ChatReadCacheSetup {deps.chatReadCacheEnabled, deps.secureStore, deps.chatCacheFiles, &clock}),
        onboardingPreferencesProvider.overrideWithValue(prefs),
        companionPreferencesProvider.overrideWithValue(prefs),
        friendListCachePreferencesProvider.overrideWithValue(prefs),
        homeContentCachePreferencesProvider.overrideWithValue(prefs),
        searchHistoryPreferencesProvider.overrideWithValue(prefs),
        groupDisplayPreferencesProvider.overrideWithValue(prefs),
        messageSoundPreferencesStoreProvider.overrideWithValue(prefs),
        chatGroupCreationDraftPreferencesProvider.overrideWithValue(prefs),
        notificationPreferencesCachePreferencesProvider.overrideWithValue(prefs),
        // The guard snapshots outlive the process: the next start reads on from the stored cursor.
        c2cGuardPreferencesProvider.overrideWithValue(prefs),
        // Held by the container's overrides, which outlive every value built from them.
        qnUserManagerProvider.overrideWith([userManager](Ref &) { return userManager.get(); }),
        requestPolicyBindings(),
        // The purchase and support journals outlive the process in the same store as the session: what another
        // start left behind is read back from it.
        membershipSecureStoreProvider.overrideWithValue(deps.secureStore),
    };
    if (deps.diagnostics)
        overrides.push_back(diagnosticErrorsProvider.overrideWithValue(deps.diagnostics));
    if (deps.legalRuntime)
        overrides.push_back(legalRuntimeProvider.overrideWithValue(deps.legalRuntime));
    // Added last, as they are laid over the entries above. They are copied, not moved, because a
    // retry of this load needs them again.
    overrides.insert(overrides.end(), deps.overrides.begin(), deps.overrides.end());
    auto scope = std::make_unique<AppProviderScope>(std::make_unique<ProviderContainer>(std::move(overrides)));
    // The process's one image loader, for the image views of every window and overlay.
    ImageLoaderScope::attach(QCoreApplication::instance(), scope->container().read(imageLoaderProvider).get());
    // The root view works on the container inside the scope, so the two have to stay together; the
    // scope is what the gate receives as its widget.
    scope->setChild(new NuvoApp(scope->container(), prefs));
    // Up to this point the unique_ptr destroys the scope, and the container with it, if attaching
    // the image loader or building the root view throws.
    co_return std::unique_ptr<QWidget>(scope.release());
}

QCoro::Task<void> StartupLoaders::clearInvalidSession()
{
    const std::shared_ptr<StartupLoaders> self = shared_from_this();
    // Touches only the session. The preferences, and with them the device id and the intro guide
    // version, stay as they are.
    auto clearing = m_persistence->clear();
    co_await std::move(clearing);
}

std::shared_ptr<PreferencesStore> StartupLoaders::preferences()
{
    // Kept for the later loads of this object, so a retry works on the same store. An opener that
    // throws leaves the member null, and the next load asks again.
    if (!m_preferences)
        m_preferences = m_dependencies.openPreferences();
    return m_preferences;
}
