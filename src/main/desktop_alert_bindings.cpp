/*
 * Binds desktop notifications, clicks on them, social events and the refresh on resume to the
 * app's providers. The hooks of the social sync let an incoming event refresh the data it concerns
 * and show a notification; a click fetches its event, refreshes the same data and moves the router
 * to the matching page. Both paths test a "still current" function after a wait, so that work for
 * an ended session stops. The objects built here hold raw container pointers, so the container
 * must outlive their use.
 */
#include "main/desktop_alert_bindings.h"

#include "api/chat/chat_group_repository_providers.h"
#include "api/chat/group_governance_providers.h"
#include "api/notification/desktop_social_events.h"
#include "async/cancel_token.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "platform/lifecycle/app_foreground.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "platform/session/session_termination_barrier.h"
#include "providers/changes/entity_change_bus.h"
#include "providers/changes/entity_change_providers.h"
#include "providers/changes/stale_change.h"
#include "providers/provider_container.h"
#include "providers/ref.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "services/desktop/desktop_notification_service.h"
#include "services/im/im_connection_providers.h"
#include "services/im/im_message_sound_lifecycle.h"
#include "services/im/social_message_alert.h"
#include "services/push/social_invitation_refresh.h"
#include "stores/friends/friend_list_providers.h"
#include "stores/navigation/primary_tab_refresh.h"
#include "stores/navigation/primary_tab_refresh_providers.h"
#include "utils/clock.h"
#include "utils/json_read.h"
#include "viewmodels/friends/friend_request_providers.h"
#include "viewmodels/messages/group_notice_controller_providers.h"
#include "viewmodels/messages/im_conversation_view_model.h"
#include "viewmodels/messages/im_conversation_view_model_providers.h"
#include "viewmodels/messages/message_center_session_key.h"
#include "viewmodels/messages/message_center_summary_controller.h"
#include "viewmodels/messages/message_center_summary_providers.h"

#include <QTimer>
#include <QUrl>

namespace {

constexpr QLatin1StringView kMessagesLocation("/messages");

// A signal set once the event loop has turned after the handler was made: the window is drawn by then.
Completer<void> firstFrameSignal()
{
    Completer<void> drawn;
    QTimer::singleShot(0, [drawn]() mutable { drawn.complete(); });
    return drawn;
}

// Takes the user to the messages page. The first-frame signal starts with the handler, so a call
// made during start-up waits for it, while a later one has nothing left to wait for.
class RouterDesktopNotificationNavigationHandler final : public DesktopNotificationNavigationHandler {
public:
    explicit RouterDesktopNotificationNavigationHandler(ProviderContainer &container)
        : m_container(&container)
        , m_firstFrame(firstFrameSignal())
    {
    }

    QCoro::Task<void> openMessages(std::function<bool()> canNavigate) override
    {
        // Members are copied before the wait, so nothing of the handler is touched after it and
        // the handler may be gone by then.
        ProviderContainer *container = m_container;
        const Completer<void> firstFrame = m_firstFrame;
        co_await firstFrame.future();
        if (!canNavigate())
            co_return;
        const std::shared_ptr<AppRouter> router = container->read(routerRefProvider);
        // Only the path is compared: /messages?tab=1 counts as already there and is left alone,
        // while /messages/7 does not.
        if (router && QUrl(router->currentLocation()).path() != kMessagesLocation)
            router->go(kMessagesLocation);
    }

private:
    ProviderContainer *m_container;
    Completer<void> m_firstFrame;
};

} // namespace

const Provider<std::shared_ptr<DesktopNotificationNavigationHandler>> desktopNotificationNavigationHandlerProvider(
    "desktopNotificationNavigationHandlerProvider", [](Ref &ref) -> std::shared_ptr<DesktopNotificationNavigationHandler> {
        return std::make_shared<RouterDesktopNotificationNavigationHandler>(ref.container());
    });

namespace {

QString currentLocationOf(ProviderContainer &container)
{
    const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
    return router ? router->currentLocation() : QString();
}

} // namespace

const Provider<std::function<QString()>> desktopCurrentLocationProvider(
    "desktopCurrentLocationProvider", [](Ref &ref) -> std::function<QString()> {
        ProviderContainer *container = &ref.container();
        return [container] { return currentLocationOf(*container); };
    });

namespace {

// One notification for a category's latest event: the social alert decides its sound, and none is shown while the
// user looks at the page it points to.
QCoro::Task<void> notifySocialEvent(ProviderContainer *container, std::function<bool()> current,
    std::shared_ptr<SocialMessageAlert> alert, std::shared_ptr<DesktopNotificationService> service,
    MessageCenterSessionKey key, DesktopSocialEvent event)
{
    if (!current())
        co_return;
    // Three outcomes: no value means no notification at all, false one without sound, true one
    // with sound.
    auto asking = alert->notify(event.category(), current);
    const std::optional<bool> sound = co_await std::move(asking);
    if (!current() || !sound)
        co_return;
    // Here the whole location must equal the event's route, query included, unlike the path test
    // in openMessages.
    if (container->read(imMessageSoundLifecycleProvider) && currentLocationOf(*container) == desktopSocialRoute(event.refresh))
        co_return;
    DesktopNotificationPayload payload;
    payload.userId = key.userId.value_or(QString()).trimmed();
    payload.generation = key.generation;
    payload.sequence = event.sequence;
    payload.category = event.category();
    payload.playSound = *sound;
    // The id depends on user and category but not on the sequence: for user 42 every event of
    // category X is numbered from the same text, social|42|X, and so shares one id.
    const int id = desktopNotificationId(
        QString(QStringLiteral("social|") + payload.userId + QLatin1Char('|') + event.category()));
    auto showing = service->show(id, payload);
    co_await std::move(showing);
}

// The badge counts again; a changed count of incoming friend requests reloads their list.
QCoro::Task<void> refreshSocialBadges(ProviderContainer *container, std::function<bool()> current)
{
    // No loaded summary counts as no value, so going from none to 0 is a change and reloads the
    // list, while none to none is not.
    const auto countOf = [](const AsyncValue<MessageCenterSummary> &value) {
        return value.maybeValue() ? std::optional<qint64>(value.maybeValue()->incomingFriendRequestCount) : std::nullopt;
    };
    const std::optional<qint64> before = countOf(container->read(messageCenterSummaryProvider));
    auto refreshing = container->read(messageCenterSummaryProvider.notifier())->refreshSilently();
    co_await std::move(refreshing);
    if (current() && countOf(container->read(messageCenterSummaryProvider)) != before)
        container->invalidate(incomingFriendRequestsProvider);
}

// One click at a time: a new click, a new session identity, a session ending or the end of the container cancel
// the running click's request.
class DesktopSocialNavigator final {
public:
    explicit DesktopSocialNavigator(ProviderContainer &container)
        : m_container(&container)
        , m_firstFrame(firstFrameSignal())
    {
    }

    void cancel(const QString &reason)
    {
        if (m_token)
            m_token->cancel(reason);
    }

    // Static with a shared self: the coroutine frame owns the navigator, so it can outlive the
    // provider's build while a request is under way.
    static QCoro::Task<void> open(
        std::shared_ptr<DesktopSocialNavigator> self, QString sequence, std::function<bool()> isCurrent)
    {
        const Completer<void> firstFrame = self->m_firstFrame;
        co_await firstFrame.future();
        if (!isCurrent())
            co_return;
        // The earlier click is cancelled only after the check above, so a click that is no longer
        // current cannot stop a valid one.
        self->cancel(QStringLiteral("new click"));
        const CancelTokenPtr token = CancelToken::create();
        self->m_token = token;
        ProviderContainer &container = *self->m_container;
        QString route = QStringLiteral("/messages");
        try {
            const std::shared_ptr<DesktopSocialNotificationRepository> repository
                = container.read(desktopSocialNotificationRepositoryProvider);
            auto fetching = repository->fetchEvent(sequence, token);
            const Json event = co_await std::move(fetching);
            if (!isCurrent())
                co_return;
            // The data is marked stale before the page is pushed, so the page does not open on the
            // old values.
            container.read(socialPushRefreshProvider)(event);
            route = desktopSocialRoute(event);
        } catch (...) {
            // A failed fetch still leads somewhere: the messages page. Cancellation can land here
            // too, and the test below then stops it from navigating.
            route = QStringLiteral("/messages");
        }
        // The token covers what isCurrent need not know of, a newer click. If click A is fetching
        // when click B arrives, A ends here, even if its answer came through.
        if (!isCurrent() || token->isCancelled())
            co_return;
        const std::shared_ptr<AppRouter> router = container.read(routerRefProvider);
        if (router && router->currentLocation() != route)
            fireAndForget(router->push(route), [](std::exception_ptr) {});
    }

private:
    ProviderContainer *m_container;
    Completer<void> m_firstFrame;
    CancelTokenPtr m_token;
};

} // namespace

const Provider<DesktopSocialNavigation> desktopSocialNavigationProvider(
    "desktopSocialNavigationProvider", [](Ref &ref) -> DesktopSocialNavigation {
        auto navigator = std::make_shared<DesktopSocialNavigator>(ref.container());
        ref.listen(sessionIdentityProvider, [navigator](const auto &) { navigator->cancel(QStringLiteral("session changed")); });
        ref.listen(sessionTerminationBarrierProvider, [navigator](const bool &raised) {
            if (raised)
                navigator->cancel(QStringLiteral("session terminating"));
        });
        // The returned function may still hold the navigator after disposal, so releasing the
        // provider alone would not end a running request.
        ref.onDispose([navigator] { navigator->cancel(QStringLiteral("disposed")); });
        return [navigator](QString sequence, std::function<bool()> isCurrent) {
            return DesktopSocialNavigator::open(navigator, std::move(sequence), std::move(isCurrent));
        };
    });

const Provider<std::function<void(const Json &)>> socialPushRefreshProvider(
    "socialPushRefreshProvider", [](Ref &ref) -> std::function<void(const Json &)> {
        ProviderContainer *container = &ref.container();
        return [container](const Json &refresh) {
            // Done for each event, including one whose destination matches no branch below.
            container->invalidate(messageCenterSummaryProvider);
            const QString destination = JsonRead::lenientString(refresh, "destination");
            if (destination == QStringLiteral("friend_requests") || destination == QStringLiteral("friend_requests_outgoing")) {
                container->invalidate(incomingFriendRequestsProvider);
                container->invalidate(outgoingFriendRequestsProvider);
                container->invalidate(friendsProvider);
            } else if (destination == QStringLiteral("group_invitations")) {
                container->read(socialInvitationRefreshProvider.notifier())->increment();
                container->invalidate(groupNoticeControllerProvider);
            } else if (destination == QStringLiteral("group_notices")) {
                // Group notices do all that invitations do, and also refresh the management
                // notices and mark the memberships changed without naming a group.
                container->read(socialInvitationRefreshProvider.notifier())->increment();
                container->invalidate(groupNoticeControllerProvider);
                container->read(groupManagementNoticeRefreshProvider.notifier())->increment();
                container->read(chatGroupMembershipRefreshProvider.notifier())->markGroupChanged();
            } else if (destination == QStringLiteral("group_detail")) {
                const Json *group = JsonRead::findPresent(refresh, "group_id");
                bool ok = false;
                // toLongLong clears ok for text that is no number or overflows, and a missing id
                // leaves it false. With the text "17" group 17 is marked; with "0" or "-3" none
                // is.
                const qint64 id = group ? JsonRead::textForm(*group).toLongLong(&ok) : 0;
                if (ok && id > 0)
                    container->read(chatGroupMembershipRefreshProvider.notifier())->markGroupChanged(id);
            }
        };
    });

const Provider<std::shared_ptr<DesktopSocialNotificationSync>> desktopSocialNotificationSyncProvider(
    "desktopSocialNotificationSyncProvider", [](Ref &ref) -> std::shared_ptr<DesktopSocialNotificationSync> {
        const std::shared_ptr<DesktopNotificationService> service = ref.watch(desktopNotificationServiceProvider);
        const MessageCenterSessionKey key = ref.watch(messageCenterSessionKeyProvider);
        // Without a loadable session, or while one is ending, there is no sync. The key is
        // watched, so signing in builds this again; the barrier is watched only once the key can
        // load, as the || stops early.
        if (!key.canLoad() || ref.watch(sessionTerminationBarrierProvider))
            return nullptr;
        const std::shared_ptr<SocialMessageAlert> alert = ref.watch(socialMessageAlertProvider);
        const std::shared_ptr<DesktopSocialNotificationRepository> repository
            = ref.watch(desktopSocialNotificationRepositoryProvider);
        ProviderContainer *container = &ref.container();
        auto disposed = std::make_shared<bool>(false);
        // The disposed flag is tested first, so after the build ends the container is not read.
        // Comparing keys catches a session that changed before this build was replaced.
        const std::function<bool()> current = [container, key, disposed] {
            return !*disposed && container->read(messageCenterSessionKeyProvider) == key
                && !container->read(sessionTerminationBarrierProvider);
        };
        // The hooks capture the container and the current() test but not the sync itself, which
        // could otherwise keep itself alive through them.
        DesktopSocialNotificationSync::Hooks hooks;
        hooks.current = current;
        hooks.fetchPage = [repository](std::optional<QString> after, CancelTokenPtr token) {
            return repository->fetchPage(std::move(after), std::move(token));
        };
        hooks.refresh = [container, current](const DesktopSocialEvent &event) {
            if (current())
                container->read(socialPushRefreshProvider)(event.refresh);
        };
        hooks.notify = [container, current, alert, service, key](DesktopSocialEvent event) {
            return notifySocialEvent(container, current, alert, service, key, std::move(event));
        };
        hooks.refreshSummary = [container, current] { return refreshSocialBadges(container, current); };
        auto sync = std::make_shared<DesktopSocialNotificationSync>(std::move(hooks));
        // The flag goes up before dispose(), so a hook that runs during or after it already sees
        // itself as not current. The copy held by this callback also keeps the sync alive until
        // then.
        ref.onDispose([sync, disposed] {
            *disposed = true;
            sync->dispose();
        });
        // Started on the next turn of the event loop, once this build has returned. The weak
        // pointer keeps the timer from prolonging the sync's life, and a sync already destroyed is
        // not started.
        QTimer::singleShot(0, sync.get(), [sync = std::weak_ptr<DesktopSocialNotificationSync>(sync)] {
            if (const auto running = sync.lock())
                running->start();
        });
        return sync;
    });

const NotifierProvider<DesktopNotificationCoordinator> desktopNotificationCoordinatorProvider(
    "desktopNotificationCoordinatorProvider", [](Ref &ref) {
        // The ports are read, not watched: of the values fetched here, only a new service or chat
        // client causes a rebuild.
        DesktopNotificationPorts ports;
        ports.messages = ref.read(desktopNotificationNavigationHandlerProvider);
        ports.social = ref.read(desktopSocialNavigationProvider);
        ports.currentLocation = ref.read(desktopCurrentLocationProvider);
        return std::make_shared<DesktopNotificationCoordinator>(
            ref, ref.watch(desktopNotificationServiceProvider), ref.watch(imChatClientProvider), std::move(ports));
    });

namespace {

constexpr int kGroupsTab = 2;

QCoro::Task<void> refreshFriends(ProviderContainer *container)
{
    // Invalidating alone would not wait; awaiting the future ends the step with the new list, or
    // with its error.
    container->invalidate(friendsProvider);
    (void)co_await container->future(friendsProvider);
}

QCoro::Task<void> refreshGroups(ProviderContainer *container)
{
    // The refresh request and the stale mark go out at once; the profiles are awaited last, after
    // the memberships have been synchronised, and a failure there skips them.
    container->read(primaryTabRefreshProvider)->requestRefresh(kGroupsTab);
    StaleChange::publish(*container->read(entityChangeBusProvider), kChatGroupProfilesKind);
    auto synchronizing = container->read(imConversationsProvider.notifier())->synchronizeGroupMemberships();
    co_await std::move(synchronizing);
    (void)co_await container->future(chatGroupConversationProfilesProvider);
}

QCoro::Task<void> refreshBadges(ProviderContainer *container)
{
    // Unlike refreshSocialBadges, this uses the plain refresh and leaves the incoming friend
    // requests alone; its result is discarded.
    auto refreshing = container->read(messageCenterSummaryProvider.notifier())->refresh();
    (void)co_await std::move(refreshing);
}

} // namespace

const Provider<std::shared_ptr<MessageCenterForegroundRefreshCoordinator>> messageCenterForegroundRefreshProvider(
    "messageCenterForegroundRefreshProvider", [](Ref &ref) -> std::shared_ptr<MessageCenterForegroundRefreshCoordinator> {
        ProviderContainer *container = &ref.container();
        MessageCenterForegroundRefreshCoordinator::Steps steps;
        steps.badge = [container] { return refreshBadges(container); };
        steps.conversations = [container] { return container->read(imConversationsProvider.notifier())->refresh(); };
        steps.friends = [container] { return refreshFriends(container); };
        steps.groups = [container] { return refreshGroups(container); };
        auto coordinator = std::make_shared<MessageCenterForegroundRefreshCoordinator>(
            [container] {
                // The session is read at the moment of the check, not when the coordinator is
                // built. An authenticated user on another step, such as complete_profile, does not
                // pass.
                const SessionState session = container->read(sessionStoreProvider);
                return session.isAuthenticated() && session.nextStep == QStringLiteral("entry_home");
            },
            std::move(steps), Clock::system());
        // The coordinator is the connection's context, so its destruction disconnects it and the
        // raw pointer is not used afterwards. Capturing the shared pointer instead would keep it
        // alive for as long as the connection.
        QObject::connect(&AppForeground::instance(), &AppForeground::resumed, coordinator.get(),
            [coordinator = coordinator.get()] { fireAndForget(coordinator->trigger(), [](std::exception_ptr) {}); });
        ref.onDispose([coordinator] { coordinator->dispose(); });
        return coordinator;
    });
