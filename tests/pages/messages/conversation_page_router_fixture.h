/*
 * Builds a signed-in app around a fake HTTP server and an in-process chat service, so that tests
 * can open real conversation pages and talk to them from a second account. The constructor wires
 * the provider container, the server's answers and the peer's login. A test then prepares its
 * data, calls startRouter, and uses open to get a loaded page. The router comes from the
 * container, and the peer uses the same chat service as the app, so what one side sends can reach
 * the other. The fixture's clock is shared by the connection, the peer and pages made by makePage.
 */
#pragma once

#include "api/client/app_http_client.h"
#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "components/messages/conversation_composer.h"
#include "constants/routes/app_routes.h"
#include "pages/messages/conversation_page.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "platform/im/local_im_test_fixture.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "routes/app_page_registry.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "services/im/im_connection_fixture.h"
#include "services/im/im_connection_providers.h"
#include "stores/messages/c2c_guard_providers.h"
#include "support/fake_clock.h"
#include "support/run_task.h"
#include "viewmodels/messages/conversation_capture_holder.h"
#include "viewmodels/messages/conversation_group_context_holder.h"
#include "viewmodels/messages/conversation_history_holder.h"
#include "viewmodels/messages/conversation_load_holder.h"
#include "viewmodels/messages/conversation_media_holder.h"
#include "viewmodels/messages/conversation_message_actions_holder.h"
#include "viewmodels/messages/conversation_page_context.h"
#include "viewmodels/messages/conversation_page_state.h"
#include "viewmodels/messages/conversation_pins_holder.h"
#include "viewmodels/messages/conversation_recall_holder.h"
#include "viewmodels/messages/conversation_receipts_holder.h"
#include "viewmodels/messages/conversation_sender_profiles_holder.h"
#include "viewmodels/messages/conversation_sending_holder.h"
#include "viewmodels/messages/conversation_voice_holder.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace conversationpageroutertest {

using namespace std::chrono_literals;
using testsupport::drainEvents;
using testsupport::FakeResponse;
using testsupport::runTask;
using testsupport::runUntil;

// The chat service knows the group by this id, the app's HTTP API by the number below.
// readingGroupJson ties the two together, and createGroup must use the same one.
inline const QString kGroupId = QStringLiteral("@TGS#reading");
inline constexpr qint64 kChatGroupId = 42;

// The arguments set the group's own status and the user's membership status separately.
// can_enter_chat stays true whatever they are, so a test that needs it false has to change the
// JSON itself.
inline Json readingGroupJson(const char *status = "active", const char *membership = "active")
{
    return Json { { "id", kChatGroupId }, { "name", "周末读书会" }, { "status", status },
        { "provider_group_id", kGroupId.toStdString() }, { "can_enter_chat", true },
        { "pinned_notice", "周六下午三点见" }, { "membership", Json { { "role", "member" }, { "status", membership } } } };
}

// The app's chat client over the process's local chat service with two accounts: the signed-in user "1" is
// im-1, the peer im-2 writes from a second client. The router is the app's, with the conversation page
// registered through the page registry; its view is shown offscreen.
struct ConversationPageRouterFixture {
    // Declared first and so destroyed last: the container and the peer's SDK are both given this
    // clock and must not outlive it.
    testsupport::FakeClock clock { Clock::system().now() };
    testsupport::NetworkClientFixture net;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<LocalImService> service;
    LocalImClient peer;
    std::shared_ptr<AppRouter> router;

    // User "1" is signed in unless the test passes other tokens; std::nullopt starts the app with
    // none.
    explicit ConversationPageRouterFixture(
        std::optional<AuthTokenSnapshot> tokens = imconnectiontest::signedInAs(QStringLiteral("1")))
    {
        // The overrides are handed over at construction, so they are in place before the first
        // provider is read.
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            initialAuthTokensProvider.overrideWithValue(tokens), networkClientProvider.overrideWithValue(net.client()),
            appHttpClientProvider.overrideWithValue(net.settings.httpClient),
            imConnectionClockProvider.overrideWithValue(&clock) });
        service = container->read(localImServiceProvider);
        // Both accounts are added before a signature is issued or a login is tried for them.
        service->addAccount(QStringLiteral("im-1"), QStringLiteral("一号"));
        service->addAccount(QStringLiteral("im-2"), QStringLiteral("二号"));
        // Built anew for each request, so the signature and expires_at are counted from the moment
        // of asking. Both run for two hours: a ticket fetched after the clock has moved by one
        // hour expires three hours after the start.
        net.server.on(QStringLiteral("POST"), imconnectiontest::kTicketPath, [this](const testsupport::RecordedRequest &) {
            return FakeResponse::envelope(Json { { "sdk_app_id", service->sdkAppId() }, { "im_user_id", "im-1" },
                { "user_sig", service->issueUserSig(QStringLiteral("im-1"), std::chrono::hours(2)).toStdString() },
                { "expires_at", (clock.now() + std::chrono::hours(2)).toIsoUtc().toStdString() },
                { "account_status", "active" } });
        });
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/c2c-conversation-guards"),
            [](const testsupport::RecordedRequest &) {
                return FakeResponse::envelope(
                    Json { { "items", Json::array() }, { "next_after_id", nullptr }, { "has_more", false } });
            });
        // Returns groupJson as it is at the time of the request, so a test can change the member
        // after construction, as long as it does so before the page asks.
        net.server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/chat-groups/42"),
            [this](const testsupport::RecordedRequest &) { return FakeResponse::envelope(groupJson); });
        // The guard list above is empty, and its readiness is set by hand, so tests do not depend
        // on a sync having finished.
        container->read(c2cGuardSyncReadyProvider.notifier())->set(true);

        peer.sdk = std::make_unique<LocalImSdk>(*service, clock);
        // The SDK is initialised before the login, and runTask finishes one before the next
        // begins, so the peer can send as soon as the constructor returns.
        runTask(peer.sdk->initSdk(service->sdkAppId(), &peer.listener));
        runTask(peer.sdk->login(QStringLiteral("im-2"), service->issueUserSig(QStringLiteral("im-2"), 1h)));
    }

    ~ConversationPageRouterFixture()
    {
        // The router is null when a test never called startRouter. The view is hidden and the
        // router released while the container it came from still exists. The peer's SDK goes
        // before the container too, and the last drain runs what the teardown has queued.
        if (router)
            router->view()->hide();
        router.reset();
        peer.sdk.reset();
        container.reset();
        drainEvents();
    }

    // Has its value before the constructor body runs, although it is declared below it, so the
    // group handler can rely on it.
    Json groupJson = readingGroupJson();

    // A conversation page outside the router, its state made as the route makes it, on the fixture's clock.
    [[nodiscard]] std::unique_ptr<ConversationPage> makePage(ConversationPageArgs args)
    {
        // State and page get the same clock, so they agree on the time. The caller owns the page,
        // and must drop it before the fixture, whose container it refers to.
        return std::make_unique<ConversationPage>(
            *container, std::make_unique<ConversationPageState>(*container, std::move(args), &clock), nullptr, &clock);
    }

    void sendFromPeer(const QString &text)
    {
        // Moves the clock on by a second, so that messages sent in a row do not share one time.
        clock.advance(1s);
        ImSdkSendParams params;
        params.message = runTask(peer.sdk->createTextMessage(text)).data.message;
        params.receiver = QStringLiteral("im-1");
        runTask(peer.sdk->sendMessage(params, {}));
    }

    void createGroup()
    {
        ImSdkCreateGroupParams params;
        params.groupId = kGroupId;
        params.groupType = QStringLiteral("Work");
        params.groupName = QStringLiteral("周末读书会");
        // The peer creates the group and names im-1 as a member, which puts the signed-in user in
        // it. Call this before sendToGroup.
        params.memberList = { ImSdkCreateGroupMember { QStringLiteral("im-1") } };
        runTask(peer.sdk->createGroup(params));
    }

    void sendToGroup(const QString &text)
    {
        clock.advance(1s);
        ImSdkSendParams params;
        params.message = runTask(peer.sdk->createTextMessage(text)).data.message;
        // The group id takes the place of the receiver that sendFromPeer sets.
        params.groupId = kGroupId;
        runTask(peer.sdk->sendMessage(params, {}));
    }

    [[nodiscard]] QString groupLocation(std::optional<GroupConversationReturnTarget> target = std::nullopt) const
    {
        return AppRoutes::groupConversationPath(kGroupId, kChatGroupId, std::nullopt, std::nullopt, target);
    }

    void startRouter()
    {
        // The conversation pages are registered before the router is read and started, so that
        // their locations can be opened. Call this before open, which uses the router without a
        // check.
        AppPageRegistry::addRegistrar(QStringLiteral("conversation"), &ConversationPage::registerPages);
        router = container->read(routerRefProvider);
        router->view()->resize(390, 844);
        router->view()->show();
        router->start();
        runUntil([this] { return !router->currentLocation().isEmpty(); });
    }

    // Pushes the location and waits for its first load.
    ConversationPage *open(const QString &location, bool push = true)
    {
        // A QPointer turns null if navigation deletes the old page, where a plain pointer would
        // dangle. Comparing with it keeps open from accepting the page already on show when one
        // conversation follows another.
        const QPointer<QWidget> before = router->currentPage();
        if (push)
            pushes.push_back(router->push(location));
        else
            router->go(location);
        runUntil([this, &before] {
            return router->currentPage() != before && qobject_cast<ConversationPage *>(router->currentPage()) != nullptr;
        });
        // Still null if the wait ended without a conversation page, which is why callers check the
        // result.
        auto *page = qobject_cast<ConversationPage *>(router->currentPage());
        if (page)
            waitLoaded(page);
        return page;
    }

    void waitLoaded(ConversationPage *page)
    {
        // The end of loading can itself queue updates, so the events are drained before a test
        // looks at the widgets.
        runUntil([page] { return !page->state().load().state().loading; });
        drainEvents();
    }

    // Accepts null, so a findChild result can be passed straight in.
    [[nodiscard]] static bool isShown(const QWidget *widget) { return widget && widget->isVisible(); }

    [[nodiscard]] static bool composerEnabled(const ConversationPage *page)
    {
        // Both must hold: the state may allow writing while the composer's widget is hidden, and
        // the other way round.
        return page->state().composerEnabled() && page->composer()->isVisible();
    }

    std::vector<QCoro::Task<QVariant>> pushes;
};

} // namespace conversationpageroutertest
