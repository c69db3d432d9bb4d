// Passes a burst of received chat messages through the desktop alert path (the alert policy with its loaded quiet
// hours and mute lookups, the notification coordinator, the notification service) onto a recording notification
// facility, and prints the time per message and the longest gap of the UI loop during the burst beside the longest
// gap of the idle loop over the same span in the same run. Each message arrives as an event of its own, as the
// chat socket delivers them. Runs offscreen:
//     QT_QPA_PLATFORM=offscreen build/tests/benchmarks/desktop_alert_benchmark [messages]
#include "api/im/friend_conversation_preference.h"
#include "api/im/friend_repository.h"
#include "api/im/friend_repository_providers.h"
#include "api/im/friend_summary.h"
#include "api/notification/notification_preference_providers.h"
#include "api/notification/push_preference_repository.h"
#include "main/desktop_alert_bindings.h"
#include "models/common/cursor_page.h"
#include "models/im/im_event.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/desktop/desktop_notification_service.h"
#include "services/im/im_connection_providers.h"
#include "stores/messages/message_sound_preference.h"
#include "support/fake_im_chat_client.h"
#include "support/recording_toast_facility.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

namespace {

constexpr int kAlertBenchMessages = 1000;
constexpr int kAlertBenchPeers = 20;

class BenchPushPreferences final : public PushPreferenceRepository {
public:
    QCoro::Task<PushPreference> fetch(CancelTokenPtr) override { co_return PushPreference {}; }
    QCoro::Task<PushPreference> update(PushPreferenceUpdate, CancelTokenPtr) override { co_return PushPreference {}; }
};

class BenchFriends final : public FriendRepository {
public:
    QCoro::Task<CursorPage<FriendSummary>> fetchFriends(std::optional<QString>, std::optional<QString>) override
    {
        CursorPage<FriendSummary> page;
        for (int i = 0; i < kAlertBenchPeers; ++i) {
            FriendSummary summary;
            summary.userId = 100 + i;
            summary.imUserId = QStringLiteral("peer%1").arg(i);
            page.items.append(summary);
        }
        co_return page;
    }
    QCoro::Task<CursorPage<FriendSummary>> fetchDisplayFriends(std::optional<QString> cursor) override
    {
        return fetchFriends(std::move(cursor), std::nullopt);
    }
    QCoro::Task<FriendConversationPreference> fetchConversationPreference(qint64) override
    {
        co_return FriendConversationPreference {};
    }
};

class NoNavigation final : public DesktopNotificationNavigationHandler {
public:
    QCoro::Task<void> openMessages(std::function<bool()>) override { co_return; }
};

// The longest interval between turns of a 0 ms timer while `until` is false.
qint64 longestLoopGap(const std::function<bool()> &until, const std::function<void()> &each = {})
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
        if (each)
            each();
    });
    ticker.start();
    while (!until())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return longest;
}

void waitUntil(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int messages = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : kAlertBenchMessages;

    auto client = std::make_shared<testsupport::FakeImChatClient>();
    auto toasts = std::make_shared<testsupport::RecordingToastFacility>();
    ProviderContainer container({
        initialAuthTokensProvider.overrideWithValue(AuthTokenSnapshot {
            QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("entry_home"), QStringLiteral("1") }),
        imChatClientProvider.overrideWithValue(std::static_pointer_cast<ImChatClient>(client)),
        pushPreferenceRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<PushPreferenceRepository>(std::make_shared<BenchPushPreferences>())),
        friendRepositoryProvider.overrideWithValue(std::static_pointer_cast<FriendRepository>(std::make_shared<BenchFriends>())),
        toastFacilityProvider.overrideWithValue(std::static_pointer_cast<ToastFacility>(toasts)),
        desktopNotificationNavigationHandlerProvider.overrideWithValue(
            std::static_pointer_cast<DesktopNotificationNavigationHandler>(std::make_shared<NoNavigation>())),
        desktopCurrentLocationProvider.overrideWithValue(std::function<QString()>([] { return QStringLiteral("/home"); })),
    });
    ProviderSubscription kept = container.listen(desktopNotificationCoordinatorProvider, [](const bool &) {});
    waitUntil([&] { return toasts->initialisations == 1 && !container.read(messageSoundPreferenceProvider).isLoading(); });

    // One message per peer first, so that the quiet hours and every mute lookup are loaded as in a running session.
    const auto message = [](int index) {
        ImMessage m;
        m.id = QStringLiteral("m%1").arg(index);
        m.conversationKey = ImConversationKey::c2c(QStringLiteral("peer%1").arg(((index % kAlertBenchPeers) + kAlertBenchPeers) % kAlertBenchPeers));
        m.senderId = m.conversationKey.targetId;
        m.text = QStringLiteral("你好");
        return m;
    };
    for (int i = 0; i < kAlertBenchPeers; ++i)
        client->emitEvent(ImMessageReceived { message(-1 - i) });
    waitUntil([&] { return toasts->shown.size() == kAlertBenchPeers; });

    // The burst: one message per turn of the loop.
    QElapsedTimer burst;
    int sent = 0;
    burst.start();
    const qint64 busyGap = longestLoopGap([&] { return toasts->shown.size() == kAlertBenchPeers + messages; },
        [&] {
            if (sent < messages)
                client->emitEvent(ImMessageReceived { message(sent++) });
        });
    const qint64 burstNs = burst.nsecsElapsed();

    // The idle loop over the same span.
    QElapsedTimer idle;
    idle.start();
    const qint64 idleGap = longestLoopGap([&] { return idle.nsecsElapsed() >= burstNs; });

    std::printf("desktop alerts: %d messages, %d notifications\n", messages,
        int(toasts->shown.size()) - kAlertBenchPeers);
    std::printf("  per message: %.1f us (whole burst %.1f ms)\n", burstNs / 1000.0 / messages, burstNs / 1e6);
    std::printf("  longest UI loop gap: %.2f ms during the burst, %.2f ms idle (a frame is 16.7 ms)\n", busyGap / 1e6,
        idleGap / 1e6);
    kept.close();
    return busyGap < 16'700'000 ? 0 : 1;
}
