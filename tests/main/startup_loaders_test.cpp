/*
 * Runs the start-up loaders of the desktop application over in-memory stores and checks what each
 * start leaves behind. Every test gets a fixture with one preferences store, one secure store and
 * a fake clock, and builds loaders over them; a second set of loaders over the same stores plays a
 * restart. Loading yields a root widget whose provider container the tests read, while the gate
 * tests drive the same loading through its failing tries, reset and retry. A session survives only
 * if an earlier start has already marked the installation, so tests that need one load the
 * application once before they store it.
 */
#include "main/startup_loaders.h"

#include "api/client/app_http_client.h"
#include "components/common/image_loader_scope.h"
#include "components/startup/session_startup_gate.h"
#include "main/app_provider_scope.h"
#include "main/nuvo_app.h"
#include "main/startup_device_id.h"
#include "managers/qn_user_manager.h"
#include "managers/qn_user_providers.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "platform/logging/log_recorder.h"
#include "platform/session/session_providers.h"
#include "platform/storage/in_memory_preferences_store.h"
#include "platform/storage/in_memory_secure_store.h"
#include "providers/provider_container.h"
#include "services/chat_cache/chat_cache_files.h"
#include "services/chat_cache/chat_read_cache.h"
#include "services/chat_cache/chat_read_cache_providers.h"
#include "services/chat_cache/chat_test_messages.h"
#include "services/legal/legal_runtime.h"
#include "services/legal/legal_runtime_provider.h"
#include "stores/auth/secure_session_persistence.h"
#include "stores/messages/c2c_conversation_guard_store.h"
#include "stores/messages/c2c_guard_providers.h"
#include "stores/messages/c2c_guard_snapshot.h"
#include "stores/onboarding/intro_guide_providers.h"
#include "utils/client_error.h"

#include "support/fake_clock.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The environment and the API base go both to the loaders and to the persistence in storeSession.
// Keep the two sides on the same pair, so that a session saved by a test is looked up with the
// arguments it was saved with.
const QString kEnvironment = QStringLiteral("prod");
const QString kApiBase = QStringLiteral("https://api.example.test/api/v1");

// The last value, "42", is the user id the restored session reports. Tests that cache a user
// record for this session have to use the same id.
AuthTokenSnapshot storedSession()
{
    return AuthTokenSnapshot {QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("entry_home"),
        QStringLiteral("42")};
}

// The stores belong to the fixture and not to the loaders, which is what lets several makeLoaders
// calls in one test act as successive starts of one installation. GoogleTest builds a new fixture
// for each test, so each test begins with an unmarked installation.
class StartupLoadersTest : public ::testing::Test {
protected:
    // With no arguments this describes a plain start: consent passes through, the chat read cache
    // is off and no legal runtime is handed in. Passing chat files is the one switch that turns
    // the chat read cache on.
    std::shared_ptr<StartupLoaders> makeLoaders(ConsentStage consent = ConsentStage::passThrough(),
        std::shared_ptr<ChatCacheFiles> chatFiles = nullptr, std::shared_ptr<LegalRuntime> legal = nullptr)
    {
        StartupDependencies dependencies;
        dependencies.legalRuntime = std::move(legal);
        // Has to come before the move on the next line: a moved-from shared_ptr is null, and the
        // cache would then always be off.
        dependencies.chatReadCacheEnabled = chatFiles != nullptr;
        dependencies.chatCacheFiles = std::move(chatFiles);
        // The lambda holds its own shared_ptr, so each opening returns the same store and the data
        // outlives any single start.
        dependencies.openPreferences = [prefs = preferences] { return prefs; };
        dependencies.secureStore = secure;
        // A plain pointer to the fixture's clock: loaders and whatever they build must be gone
        // before the fixture is.
        dependencies.clock = &clock;
        dependencies.environment = kEnvironment;
        dependencies.apiBase = kApiBase;
        dependencies.consent = std::move(consent);
        return std::make_shared<StartupLoaders>(std::move(dependencies));
    }

    // The reference is into the root widget's scope and must not be used once that widget is
    // destroyed. A null root fails the cast as well, so it ends in the same exception as a widget
    // of another type.
    static ProviderContainer &containerOf(QWidget *root)
    {
        auto *scope = qobject_cast<AppProviderScope *>(root);
        if (!scope)
            throw std::logic_error("not the application root");
        return scope->container();
    }

    // Lets a gate's series of three tries run to its end: each try is awaited before its pause passes.
    void runFailingSeries(SessionStartupGate &gate)
    {
        // A try is counted by its line in the start-up log. The lambda reads the baseline when it
        // is called, so it may be defined before the baseline is set. With 3 older lines in the
        // log, the first failure makes 4 and tries() returns 1.
        const auto tries = [this] { return log.lines(QStringLiteral("nuvo.startup")).size() - m_triesBefore; };
        m_triesBefore = log.lines(QStringLiteral("nuvo.startup")).size();
        testsupport::runUntil([&] { return tries() >= 1; });
        // The pauses are 500 ms after the first try and 1000 ms after the second. The fake clock
        // moves only when told to, so without these two advances the gate would stay in its pause.
        clock.advance(500ms);
        testsupport::runUntil([&] { return tries() >= 2; });
        clock.advance(1000ms);
        // No pause follows the third try, so the end is read from the gate's own state and not
        // from the log.
        testsupport::runUntil([&] { return gate.hasFailed(); });
    }

    // Goes through the real persistence class, so the session has the stored form that the loaders
    // read. Call it after a first start if the session is meant to be restored; before one, it is
    // wiped.
    void storeSession()
    {
        SecureSessionPersistence persistence(secure, kEnvironment, kApiBase);
        testsupport::runTask(persistence.save(storedSession()));
    }

    testsupport::FakeClock clock;
    std::shared_ptr<InMemoryPreferencesStore> preferences = std::make_shared<InMemoryPreferencesStore>();
    std::shared_ptr<InMemorySecureStore> secure = std::make_shared<InMemorySecureStore>();
    LogRecorder log;

private:
    // Log lines present when the current series began; they are left out of the count of tries.
    qsizetype m_triesBefore = 0;
};

// The secure store holds a session while the preferences are still empty, which is how an earlier
// installation's leftovers look. The load must treat this as a first start and drop the session
// instead of signing in with it.
TEST_F(StartupLoadersTest, FirstStartWipesAnEarlierInstallationsSessionAndCreatesTheDeviceId)
{
    storeSession();
    const auto loaders = makeLoaders();
    const std::unique_ptr<QWidget> root = testsupport::runTask(loaders->loadApplication());
    ProviderContainer &container = containerOf(root.get());

    EXPECT_EQ(container.read(initialAuthTokensProvider), std::nullopt);
    EXPECT_FALSE(container.read(sessionStoreProvider).isAuthenticated());
    EXPECT_EQ(container.read(introGuideStoreProvider).completedVersion, 0);
    // Read from the preferences directly, which proves that the id was stored; the comparison with
    // the container further down proves that the application uses that same id.
    const std::optional<QString> deviceId = preferences->getString(QStringLiteral("nuvo_device_id"));
    ASSERT_TRUE(deviceId.has_value());
    // The anchors make the pattern cover the whole string, and \z allows no trailing newline. One
    // to eight lower-case hex digits may end the id, so "-0" passes and a ninth digit fails.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(\Anuvo-1704067200000000-[0-9a-f]{1,8}\z)")).match(*deviceId).hasMatch())
        << deviceId->toStdString();
    EXPECT_EQ(container.read(deviceIdProvider), *deviceId);
    // The mark of an installation that has started before. It lives in the preferences, so later
    // starts over the same store find it and leave the session alone.
    EXPECT_TRUE(preferences->contains(QStringLiteral("companion_installation_id")));
    // A new persistence object over the same store shows that the session is gone from the store
    // itself and not just absent from the container.
    EXPECT_EQ(testsupport::runTask(SecureSessionPersistence(secure, kEnvironment, kApiBase).load()), std::nullopt);
    EXPECT_NE(qobject_cast<AppProviderScope *>(root.get())->child(), nullptr);
}

TEST_F(StartupLoadersTest, EveryImageViewDrawsFromTheContainersOneImageLoader)
{
    std::unique_ptr<QWidget> root = testsupport::runTask(makeLoaders()->loadApplication());
    ImageLoader *loader = containerOf(root.get()).read(imageLoaderProvider).get();
    ASSERT_NE(loader, nullptr);
    // Has no parent, so the loader cannot be found by walking up to the application root.
    QWidget outsideTheRoot;
    EXPECT_EQ(ImageLoaderScope::loaderFor(&outsideTheRoot), loader) << "overlays sit outside the root view";
    // From here on the loader pointer may dangle, so the last check compares the scope's answer
    // with null and leaves the old pointer alone.
    root.reset();
    EXPECT_EQ(ImageLoaderScope::loaderFor(&outsideTheRoot), nullptr) << "gone with the container";
}

TEST_F(StartupLoadersTest, LaterStartsRestoreTheSessionAndKeepTheDeviceId)
{
    const auto first = makeLoaders();
    // The root is a temporary that dies at the end of this statement; the id is copied out before
    // that. It also means the first start is over before the second begins.
    const QString deviceId = containerOf(testsupport::runTask(first->loadApplication()).get()).read(deviceIdProvider);

    // Stored only now, because the start above was the first of this installation and would have
    // wiped it.
    storeSession();
    ASSERT_TRUE(preferences->setInt(QStringLiteral("marovane_intro_guide_version"), 1));
    const auto second = makeLoaders();
    const std::unique_ptr<QWidget> root = testsupport::runTask(second->loadApplication());
    ProviderContainer &container = containerOf(root.get());
    EXPECT_EQ(container.read(deviceIdProvider), deviceId);
    EXPECT_EQ(container.read(introGuideStoreProvider).completedVersion, 1); // stored by the test below
    EXPECT_EQ(container.read(initialAuthTokensProvider), storedSession());
    const SessionState session = container.read(sessionStoreProvider);
    EXPECT_TRUE(session.isAuthenticated());
    EXPECT_EQ(session.userId, QStringLiteral("42"));

    // A stored empty id is replaced by a new one.
    ASSERT_TRUE(preferences->setString(QStringLiteral("nuvo_device_id"), QString()));
    // The loaders are built anew because the id is looked up during a load, and the second start
    // has already done its own.
    const auto third = makeLoaders();
    const QString replaced = containerOf(testsupport::runTask(third->loadApplication()).get()).read(deviceIdProvider);
    EXPECT_FALSE(replaced.isEmpty());
    // The left side is an optional, so this fails too when the key is absent, not only when the
    // stored id differs.
    EXPECT_EQ(preferences->getString(QStringLiteral("nuvo_device_id")), replaced);
}

TEST_F(StartupLoadersTest, EveryStartHasItsOwnCurrentUserManagerRestoredFromThePreferences)
{
    (void)testsupport::runTask(makeLoaders()->loadApplication()); // the first start of the installation
    storeSession();
    // This root stays alive to the end of the test. Both managers therefore exist at once, so the
    // pointer comparison below cannot be fooled by a reused address, and the first manager can
    // still be asked at the end.
    const std::unique_ptr<QWidget> first = testsupport::runTask(makeLoaders()->loadApplication());
    QNUserManager *firstManager = containerOf(first.get()).read(qnUserManagerProvider);
    QNUser user;
    // The same id as in the stored session; the next start restores the record of the user that
    // session names.
    user.id = QStringLiteral("42");
    user.nickname = QStringLiteral("小蓝");
    testsupport::runTask(firstManager->cacheLoginUser(user));

    // A restart inside the process: the record comes back from the preferences, not from the earlier manager.
    const std::unique_ptr<QWidget> second = testsupport::runTask(makeLoaders()->loadApplication());
    QNUserManager *secondManager = containerOf(second.get()).read(qnUserManagerProvider);
    ASSERT_NE(secondManager, firstManager);
    ASSERT_TRUE(secondManager->currentUser().has_value());
    EXPECT_EQ(secondManager->currentUser()->nickname, QStringLiteral("小蓝"));

    // Clears the stored record and the second manager's copy. The first manager must still answer
    // from its own memory, which would fail if the two shared state.
    testsupport::runTask(secondManager->clearUser(QStringLiteral("42")));
    EXPECT_EQ(firstManager->currentUser()->nickname, QStringLiteral("小蓝")) << "the earlier start's manager is its own";
}

TEST_F(StartupLoadersTest, EveryStartHasALegalRuntimeOfItsOwnAndItsContainerReadsThatOne)
{
    // The return type is spelled out so that the lambda yields the PreferencesStore interface
    // pointer and not the in-memory type.
    const auto opened = [prefs = preferences] { return std::shared_ptr<PreferencesStore>(prefs); };
    // Both starts are built over the same two stores, so any difference between them further down
    // comes from the state in the runtimes and not from what is stored.
    const StartupDependencies first = StartupDependencies::overStores(opened, secure);
    const StartupDependencies second = StartupDependencies::overStores(opened, secure);
    ASSERT_TRUE(first.legalRuntime && second.legalRuntime);
    EXPECT_NE(first.legalRuntime, second.legalRuntime);

    // Consent given in the first start is stored, but the second start's flag stays down until its own load and
    // read; before that its clipboard test is closed.
    testsupport::runTask(first.consent.legalRuntimeLoad());
    // Accepting comes after the load above; it raises the flag in this runtime at once and stores
    // the consent for others to read.
    testsupport::runTask(first.legalRuntime->accept());
    EXPECT_TRUE(first.consent.consentTest());
    EXPECT_FALSE(second.consent.consentTest());
    EXPECT_FALSE(second.legalRuntime->activeRelease());
    testsupport::runTask(second.consent.legalRuntimeLoad());
    // Loading alone does not raise the flag, although the stored consent is already there. It
    // takes readAccepted on the next line to find it and open the test.
    EXPECT_FALSE(second.consent.consentTest());
    EXPECT_TRUE(testsupport::runTask(second.legalRuntime->readAccepted()));
    EXPECT_TRUE(second.consent.consentTest());
    // A new load of one leaves the other as it was.
    testsupport::runTask(second.consent.legalRuntimeLoad());
    // The repeated load has put the second runtime's flag down again, while the first one's stays
    // up.
    EXPECT_FALSE(second.legalRuntime->explicitConsent());
    EXPECT_TRUE(first.legalRuntime->explicitConsent());

    // The application's container reads the runtime of its start; containers without one each have their own.
    const auto firstLoaders = makeLoaders(ConsentStage::passThrough(), nullptr, first.legalRuntime);
    const std::unique_ptr<QWidget> firstRoot = testsupport::runTask(firstLoaders->loadApplication());
    EXPECT_EQ(containerOf(firstRoot.get()).read(legalRuntimeProvider), first.legalRuntime);
    const std::unique_ptr<QWidget> plainRoot = testsupport::runTask(makeLoaders()->loadApplication());
    const std::shared_ptr<LegalRuntime> plain = containerOf(plainRoot.get()).read(legalRuntimeProvider);
    ASSERT_TRUE(plain);
    EXPECT_NE(plain, first.legalRuntime);
    // The preferences of this start already hold an accepted consent, yet a runtime that has not
    // read it reports none.
    EXPECT_FALSE(plain->explicitConsent());
    EXPECT_NE(ProviderContainer().read(legalRuntimeProvider), plain);
}

// Messages are written by one start and read by the next. The files alone are not enough for that:
// the second start must also find the keys, which it can do only because both starts share the
// secure store.
TEST_F(StartupLoadersTest, TheChatReadCacheKeepsItsKeysInTheSecureStoreAcrossStarts)
{
    using chattest::ids;
    using chattest::text;
    QTemporaryDir directory;
    ASSERT_TRUE(directory.isValid());
    // One files object over one temporary directory serves both starts, as the disk would across a
    // real restart.
    const auto files = std::make_shared<NativeChatCacheFiles>(directory.path());
    // The same chat session is bound in both starts, so the second bind asks for the same
    // account's cache.
    ImSession chat;
    chat.sdkAppId = 1400000001;
    chat.imUserId = QStringLiteral("im_42");
    chat.userSig = QStringLiteral("signature");
    chat.environment = QStringLiteral("prod");
    chat.accountStatus = QStringLiteral("active");
    const ImConversationKey peer = ImConversationKey::c2c("peer");

    (void)testsupport::runTask(makeLoaders()->loadApplication()); // marks the installation
    storeSession();
    {
        // The inner block ends the first start completely, widget and cache included, before
        // another one opens the same directory.
        const std::unique_ptr<QWidget> root
            = testsupport::runTask(makeLoaders(ConsentStage::passThrough(), files)->loadApplication());
        const std::shared_ptr<ChatReadCache> cache = containerOf(root.get()).read(chatReadCacheProvider);
        testsupport::runTask(cache->bind(chat));
        ASSERT_TRUE(cache->isAvailable());
        // The write carries the epoch the cache has at this moment, taken after the bind.
        testsupport::runTask(cache->put({ text("m1"), text("m2", chattest::kBase + 1s) }, cache->epoch()));
        testsupport::runTask(cache->close());
    }
    // Lets work still queued from the closed start run before the next start touches the files.
    testsupport::drainEvents();

    const std::unique_ptr<QWidget> root
        = testsupport::runTask(makeLoaders(ConsentStage::passThrough(), files)->loadApplication());
    const std::shared_ptr<ChatReadCache> cache = containerOf(root.get()).read(chatReadCacheProvider);
    testsupport::runTask(cache->bind(chat));
    // Both messages come back, in the order m1, m2, through a cache object that never saw the
    // writes.
    EXPECT_EQ(ids(testsupport::runTask(cache->read(peer))), QStringList({ "m1", "m2" }));
    // The keys are the application's secure store's, where the stored session lives too.
    const QStringList stored = secure->values().keys();
    EXPECT_TRUE(std::any_of(stored.cbegin(), stored.cend(),
        [](const QString &key) { return key.startsWith(QLatin1String("chat_read_key_")); }));
    testsupport::runTask(cache->close());
}

TEST_F(StartupLoadersTest, TheGuardSnapshotOfOneStartIsWhatTheNextStartReads)
{
    // One guard record for peer user 7. Its id, 17, is also passed to apply as the position
    // reached, and the test expects that number back as afterId.
    C2cConversationGuard ended;
    ended.id = 17;
    ended.peerUserId = 7;
    ended.peerImUserId = QStringLiteral("im_7");
    ended.relationEpoch = 1;
    ended.eventType = QStringLiteral("terminated");
    ended.notBefore = Instant::parseIso(QStringLiteral("2025-03-01T08:00:00Z"));
    // Each step returns a snapshot, so the calls chain: apply takes the record in, then mark moves
    // the entry of peer 7 to the complete stage.
    const C2cGuardSnapshot cleaned
        = C2cGuardSnapshot().apply({ ended }, 17).mark(7, C2cCleanupStage::complete, std::nullopt);

    {
        const std::unique_ptr<QWidget> root = testsupport::runTask(makeLoaders()->loadApplication());
        // The user id is given explicitly, so no stored session is needed and the installation
        // need not be marked first.
        testsupport::runTask(
            containerOf(root.get()).read(c2cConversationGuardStoreProvider)->saveSnapshot(QStringLiteral("42"), cleaned));
    }
    testsupport::drainEvents();
    // Written to the application's preferences, not to a store of that start alone.
    EXPECT_NE(preferences->document().dump().find("c2c_conversation_guards.v2."), std::string::npos);

    const std::unique_ptr<QWidget> root = testsupport::runTask(makeLoaders()->loadApplication());
    const C2cGuardSnapshot read = testsupport::runTask(
        containerOf(root.get()).read(c2cConversationGuardStoreProvider)->loadSnapshot(QStringLiteral("42")));
    EXPECT_EQ(read.afterId(), 17);
    // Stops the test on a wrong count, since front() on an empty list is undefined.
    ASSERT_EQ(read.records().size(), 1);
    EXPECT_EQ(read.records().front().stage, C2cCleanupStage::complete);
}

// Shows the way out of a session that can be neither restored nor ignored: three tries fail, the
// gate offers a reset, and the reset leads to a signed-out application without a new gate.
TEST_F(StartupLoadersTest, CorruptStoredSessionOffersResetWhichSignsOutAndLoadsAgain)
{
    (void)testsupport::runTask(makeLoaders()->loadApplication()); // marks the installation
    // Written under the snapshot key directly, because the persistence class would write only
    // well-formed JSON. The start above matters: on a first start the load would wipe this value
    // instead of failing on it.
    testsupport::runTask(secure->write(SecureSessionPersistence::snapshotKey(), QStringLiteral("{not json")));

    const auto loaders = makeLoaders();
    const std::unique_ptr<SessionStartupGate> gate = loaders->makeApplicationGate();
    runFailingSeries(*gate);
    ASSERT_TRUE(gate->hasFailed());
    EXPECT_EQ(gate->findChild<QLabel *>(QStringLiteral("startup-gate-message"))->text(),
        QStringLiteral("暂时无法确认登录或协议状态，请联网后重试"));
    auto *reset = gate->findChild<QPushButton *>(QStringLiteral("startup-gate-reset"));
    ASSERT_NE(reset, nullptr);

    reset->click();
    // The clock is not advanced here, so the load after the reset has to succeed without waiting
    // out a pause.
    testsupport::runUntil([&] { return gate->child() != nullptr; });
    // The reset leaves a signed-out marker under the key instead of removing it; the following
    // load reads that marker as no session.
    EXPECT_EQ(testsupport::runTask(secure->read(SecureSessionPersistence::snapshotKey())),
        QStringLiteral(R"({"version":1,"signed_out":true})"));
    ProviderContainer &container = containerOf(gate->child());
    EXPECT_EQ(container.read(initialAuthTokensProvider), std::nullopt);
    EXPECT_FALSE(container.read(sessionStoreProvider).isAuthenticated());
}

// Stubs for the consent hooks note their calls, so the test can check the order: legal load, then
// privacy gate, then remote host, and the application gate innermost.
TEST_F(StartupLoadersTest, ConsentStageRunsBeforeTheApplicationGate)
{
    // Shared between the test and the hook, because the loaders get a copy of the consent stage.
    // Changing the value behind the pointer reaches that copy too.
    auto failing = std::make_shared<bool>(true);
    QStringList calls;
    ConsentStage consent = ConsentStage::passThrough();
    // A coroutine lambda keeps its captures in the closure object and not in the coroutine frame.
    // The closure must therefore outlive the running task; here the consent stage holds it. The
    // captured list of calls is declared before the loaders and so outlives them.
    consent.legalRuntimeLoad = [failing, &calls]() -> QCoro::Task<void> {
        calls.append(QStringLiteral("load"));
        if (*failing)
            throw ClientError::legalFormat(QStringLiteral("Legal document integrity failure"));
        co_return;
    };
    // Each stub returns what its builder gives without wrapping it, which is why the application
    // gate turns up as the direct child of the consent gate.
    consent.privacyConsentGate = [&calls](bool previous, ConsentStage::Builder behind) {
        calls.append(previous ? QStringLiteral("gate:previous") : QStringLiteral("gate:new"));
        return behind();
    };
    consent.remoteLegalHost = [&calls](ConsentStage::Builder behind) {
        calls.append(QStringLiteral("remote"));
        return behind();
    };
    const auto loaders = makeLoaders(consent);
    const std::unique_ptr<SessionStartupGate> gate = loaders->makeConsentGate();
    runFailingSeries(*gate);
    ASSERT_TRUE(gate->hasFailed());
    EXPECT_EQ(gate->findChild<QLabel *>(QStringLiteral("startup-gate-message"))->text(),
        QStringLiteral("协议文件校验失败，请重试"));
    // A legal format error offers no reset: this gate has none.
    EXPECT_EQ(gate->findChild<QPushButton *>(QStringLiteral("startup-gate-reset")), nullptr);

    *failing = false;
    gate->retry();
    testsupport::runUntil([&] { return gate->child() != nullptr; });
    // The failed series made three loads, which take the indexes 0 to 2. From index 3 on there is
    // one successful load, and the false argument shows up as "gate:new".
    EXPECT_EQ(calls.mid(3), (QStringList {QStringLiteral("load"), QStringLiteral("gate:new"), QStringLiteral("remote")}));
    auto *applicationGate = qobject_cast<SessionStartupGate *>(gate->child());
    ASSERT_NE(applicationGate, nullptr);
    EXPECT_EQ(applicationGate->failureMessage(), QStringLiteral("暂时无法确认登录或协议状态，请联网后重试"));
    // The application gate starts its own load only after consent has let it through, so its child
    // has to be awaited separately.
    testsupport::runUntil([&] { return applicationGate->child() != nullptr; });
    EXPECT_NE(qobject_cast<AppProviderScope *>(applicationGate->child()), nullptr);
}

} // namespace
