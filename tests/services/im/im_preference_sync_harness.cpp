/*
 * Builds a signed-in environment for preference synchronisation tests and gives them ways to steer
 * and inspect it. The constructor takes the push preference from a loopback server, the
 * conversation pages from a script shared with the test, and the connection state from a small
 * state holder. Tests edit the script, the pin states or the hold functions, then read back the
 * recorded requests, pin writes and diagnostics. Requests and pin writes are recorded before a
 * hold is awaited, so a test can see an operation that is still waiting.
 */
#include "im_preference_sync_harness.h"

#include "api/notification/network_push_preference_repository.h"
#include "api/notification/notification_preference_providers.h"
#include "platform/session/session_providers.h"
#include "providers/state_holder.h"
#include "services/im/im_notification_preference_diagnostics.h"
#include "services/im/im_notification_preference_providers.h"
#include "services/im/im_notification_preference_synchronizer.h"
#include "services/im/im_push_binding.h"
#include "support/run_task.h"
#include "utils/json_read.h"

namespace testsupport {

namespace {

// Supplies the chat connection state: it starts Connected, and set() lets the harness change it,
// which reaches the container through the watch in the constructor's overrides.
class HarnessChatConnection final : public StateHolder<ImConnectionState> {
public:
    HarnessChatConnection()
        : StateHolder<ImConnectionState>(ImConnectionState::Connected)
    {
    }
    void set(ImConnectionState state) { setState(state); }
};

const NotifierProvider<HarnessChatConnection> harnessChatConnectionProvider(
    "harnessChatConnectionProvider", [](Ref &) { return std::make_shared<HarnessChatConnection>(); });

// Parameters are taken by value so that they stay valid in the coroutine frame while it is
// suspended on the hold.
QCoro::Task<ImPreferenceSyncPage> scriptedPreferencePage(
    std::shared_ptr<ScriptedPreferencePages> script, ImConversationKind kind, std::optional<QString> cursor)
{
    script->requests.append({ kind, cursor });
    if (script->hold) {
        auto holding = script->hold();
        co_await std::move(holding);
    }
    // The script is read after the hold, so pages changed while a request waits are the ones
    // served.
    if (script->generate)
        co_return script->generate(kind, cursor);
    // Every sync starts at the first page; a cursor picks the page after the one that named it.
    const QList<ImPreferenceSyncPage> &list = kind == ImConversationKind::Group ? script->groups : script->peers;
    // value() returns a default page when the list is empty, so a kind with no scripted pages
    // still gets an answer.
    if (!cursor)
        co_return list.value(0);
    // With page 0 naming `c1` and page 1 naming `c2`, a request for `c1` returns page 1. The first
    // match wins, so cursors within a list must differ: if page 1 also named `c1`, it would be
    // served again and again.
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).nextCursor == cursor)
            co_return list.value(i + 1);
    }
    co_return ImPreferenceSyncPage {};
}

} // namespace

PreferenceSyncHarness::PreferenceSyncHarness()
{
    net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/push-preferences"),
        FakeResponse::envelope(Json { { "quiet_mode", "disabled" }, { "version", 3 } }));
    std::shared_ptr<NetworkClient> client = net.client();
    // Captured in place of `this`, so a waiting page request keeps the script alive. The reader
    // stays tied to this object: tests change its contents, as pointing `pages` at another script
    // would not reach it.
    const std::shared_ptr<ScriptedPreferencePages> script = pages;
    const ImPreferenceSyncPageReader reader = [script](ImConversationKind kind, std::optional<QString> cursor) {
        return scriptedPreferencePage(script, kind, std::move(cursor));
    };
    // The clock override and the diagnostics callback point into the harness, so the container
    // must not outlive it.
    container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
        pushPreferenceRepositoryProvider.overrideWithValue(std::make_shared<NetworkPushPreferenceRepository>(client)),
        imPreferenceSyncPageReaderProvider.overrideWithValue(reader),
        imPreferenceSyncConnectionStateProvider.overrideWith(
            [](Ref &ref) { return ref.watch(harnessChatConnectionProvider); }),
        imNotificationPreferenceClockProvider.overrideWithValue(&net.clock),
        imNotificationPreferenceDiagnosticsProvider.overrideWithValue(
            std::make_shared<ImNotificationPreferenceDiagnostics>(
                [this](const QString &text) { diagnostics.append(text); })) });
    container->read(imPushBindingProvider.notifier())->bindApp(1400000001);

    // Copies pinStates at the time of the call. A pin write is recorded but does not alter
    // pinStates, so a later load still returns what the test put there.
    chat->onLoadConversationPinStates = [this]() -> QCoro::Task<QHash<QString, bool>> { co_return pinStates; };
    chat->onSetConversationPinned = [this](ImConversationKey key, bool pinned) -> QCoro::Task<void> {
        pinWrites.append(key.value() + (pinned ? QStringLiteral("=true") : QStringLiteral("=false")));
        if (holdPinWrite) {
            auto holding = holdPinWrite();
            co_await std::move(holding);
        }
    };
}

PreferenceSyncHarness::~PreferenceSyncHarness()
{
    // The container goes first, and queued events are then drained while the server, the clock and
    // the diagnostics list still exist.
    container.reset();
    drainEvents();
}

std::shared_ptr<ImNotificationPreferenceSynchronizer> PreferenceSyncHarness::synchronizer() const
{
    return container->read(imNotificationPreferenceSynchronizerProvider);
}

QSet<QString> PreferenceSyncHarness::pending() const
{
    return container->read(imNotificationPreferencePendingProvider);
}

void PreferenceSyncHarness::setForeground(bool foreground)
{
    container->read(imNotificationPreferenceForegroundProvider.notifier())->set(foreground);
}

void PreferenceSyncHarness::setConnection(ImConnectionState state)
{
    container->read(harnessChatConnectionProvider.notifier())->set(state);
}

QStringList PreferenceSyncHarness::phases() const
{
    // Follows the order in which diagnostics arrived, and expects each text to be a JSON object
    // with string values for both keys.
    QStringList phases;
    for (const QString &text : diagnostics) {
        const Json event = JsonRead::parse(text.toUtf8());
        phases.append(QString::fromStdString(event["phase"].get<std::string>()) + QLatin1Char('/')
            + QString::fromStdString(event["trigger"].get<std::string>()));
    }
    return phases;
}

int PreferenceSyncHarness::pushPreferenceReads() const
{
    // Counts GET requests alone, so a write to the same path does not show up here.
    return net.server.requestCount(QStringLiteral("GET"), QStringLiteral("/api/v1/me/push-preferences"));
}

ImPreferenceSyncEntry PreferenceSyncHarness::entry(const QString &id, bool pinned, qint64 version, bool hasPreference)
{
    ImPreferenceSyncEntry entry;
    entry.conversationId = id;
    entry.pinned = pinned;
    entry.version = version;
    entry.hasPreference = hasPreference;
    return entry;
}

} // namespace testsupport
