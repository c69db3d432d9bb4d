/*
 * Common ground for the tests of the settings screen of group 302. SetUp() connects a real network
 * client to the loopback server, signs in user 10002 and registers default answers. A test may
 * then change `detail` or register routes again before open() creates the view model and waits for
 * its first load. Actions are coroutines, which settle() runs to their end, with answer()
 * supplying the reply to a question and sent() counting the requests. TearDown() takes the model
 * down before the container it was built on.
 */
#pragma once

#include "viewmodels/messages/chat_group_settings_view_model.h"

#include "api/client/network_client.h"
#include "api/client/network_client_providers.h"
#include "async/fire_and_forget.h"
#include "platform/http/http_client.h"
#include "platform/session/session_providers.h"
#include "platform/session/session_store.h"
#include "providers/provider_container.h"
#include "support/cursor_page.h"
#include "support/fake_api_server.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace groupsettings {

using testsupport::cursorPage;
using testsupport::FakeApiServer;
using testsupport::FakeResponse;
using testsupport::LastPage;
using testsupport::RecordedRequest;
using testsupport::runUntil;

// Some endpoints of the same group sit under chat_groups with an underscore, so tests write those
// paths out in full.
inline const QString kGroupPath = QStringLiteral("/api/v1/chat-groups/302");

inline Json member(qint64 userId, const char *role, const char *nickname)
{
    return Json { { "user_id", userId }, { "role", role }, { "status", "active" }, { "nickname", nickname },
        { "version", 1 } };
}

// Group 302 as the local platform gives it, with the viewer's membership.
inline Json group(const char *role, qint64 version = 5, const char *status = "active", const char *membership = "active")
{
    // Carries no dissolution token; a test that dissolves the group adds one to `detail`.
    return Json { { "id", 302 }, { "name", "周末约饭" }, { "status", status }, { "member_count", 4 },
        { "join_policy", "open" }, { "provider_group_id", "g_302" }, { "version", version },
        { "search_by_code_enabled", false }, { "read_receipts_enabled", true }, { "group_code", "302302" },
        { "membership", Json { { "role", role }, { "status", membership } } } };
}

// A signed-in account (10002) whose network client talks to the loopback server, which serves group 302 with
// the detail in `detail`, an idle management change, a preference and one page of members per role.
class ChatGroupSettingsFixture : public ::testing::Test {
protected:
    // Declared first and so destroyed last, after the container with the client that talks to it.
    FakeApiServer server;
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<ChatGroupSettingsViewModel> model;
    QStringList toasts;
    // The viewer is the owner unless a test assigns another role. An assignment after open() takes
    // effect at the next load().
    Json detail = group("owner");

    void SetUp() override
    {
        HttpClientOptions options;
        // The prefix belongs to the client's base address, while the routes below are matched on
        // the full path.
        options.baseUrl = server.baseUrl() + QStringLiteral("/api/v1");
        NetworkClientSettings settings;
        settings.httpClient = std::make_shared<HttpClient>(std::move(options));
        container = std::make_unique<ProviderContainer>(std::vector<ProviderOverride> {
            networkClientProvider.overrideWithValue(std::make_shared<NetworkClient>(std::move(settings))) });
        // Signed in before any model exists. The user id is that of the owner row below, so the
        // viewer is found in the member list.
        container->read(sessionStoreProvider.notifier())
            ->setSession(QStringLiteral("access-2"), QStringLiteral("entry_home"), QStringLiteral("refresh"),
                { .persist = false, .startsNewAuthentication = true, .userId = QStringLiteral("10002") });
        serveDetail();
        server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/management-changes/pending"),
            FakeResponse::envelope(Json { { "status", "idle" } }));
        server.on(QStringLiteral("GET"), QStringLiteral("/api/v1/me/chat_groups/302/conversation_preferences"),
            FakeResponse::envelope(Json { { "mute_notifications", false }, { "pinned", false }, { "version", 2 } }));
        // The members' page overlaps the other two lists: 10001 returns under another nickname and
        // 10002 appears again, so whoever joins the lists meets the same id twice. 10005 has a
        // role that is none of the three.
        serveMembers(Json::array({ member(10002, "owner", "陈一舟") }), Json::array({ member(10001, "admin", "林小雨") }),
            Json::array({ member(10003, "member", "阿杰"), member(10001, "admin", "林小雨（新）"),
                member(10002, "owner", "陈一舟"), member(10005, "guest", "小北") }));
    }

    void TearDown() override
    {
        // The model holds on to the container's providers, so it goes first. Draining afterwards
        // lets queued events run while the server still exists.
        model.reset();
        container.reset();
        testsupport::drainEvents();
    }

    // GET of the group answers whatever `detail` holds at the time.
    void serveDetail()
    {
        server.on(QStringLiteral("GET"), kGroupPath, [this](const RecordedRequest &) { return FakeResponse::envelope(detail); });
    }

    // The member list by its "role" query; no role gives the members' page.
    void serveMembers(Json owners, Json admins, Json members)
    {
        // The three lists are copied into the route, so changing them later takes another call.
        server.on(QStringLiteral("GET"), kGroupPath + QStringLiteral("/members"),
            [owners, admins, members](const RecordedRequest &request) {
                const QString role = request.queryValue(QStringLiteral("role")).value_or(QString());
                return FakeResponse::envelope(cursorPage(role == u"owner" ? owners
                        : role == u"admin"                                ? admins
                                                                          : members,
                    LastPage::NoCursor));
            });
    }

    void open()
    {
        model = std::make_unique<ChatGroupSettingsViewModel>(*container, 302);
        // Connected before start(), so toasts raised during the first load are recorded too.
        QObject::connect(model.get(), &ChatGroupSettingsViewModel::toastRequested, model.get(),
            [this](const QString &text) { toasts.append(text); });
        model->start();
        // Waits for the loading flag alone. A test that depends on another read, such as the
        // pending management change, has to wait for it itself.
        runUntil([this] { return !model->state().loading; });
    }

    void settle(QCoro::Task<void> task)
    {
        bool done = false;
        // Takes the task and the flag as parameters and captures nothing, because a coroutine's
        // frame keeps its parameters but not the captures of its lambda.
        auto run = [](QCoro::Task<void> task, bool &done) -> QCoro::Task<void> {
            co_await std::move(task);
            done = true;
        };
        fireAndForget(run(std::move(task), done));
        // Keeps the event loop turning until the task has finished; `done` lives on this stack
        // frame, so returning earlier would leave the coroutine with a dangling reference.
        runUntil([&done] { return done; });
    }

    static std::function<QCoro::Task<bool>()> answer(bool value, int *asked = nullptr)
    {
        return [value, asked]() -> QCoro::Task<bool> {
            // Counted before the reply, so a refusal counts as a question as well. The counter is
            // optional and must outlive the action that asks.
            if (asked)
                ++*asked;
            co_return value;
        };
    }

    // Totals since the test began, so a check on one step compares the count before and after it.
    [[nodiscard]] int sent(const QString &method, const QString &path) const { return server.requestCount(method, path); }
};

} // namespace groupsettings
