#pragma once

#include "api/client/network_client_fixture.h"
#include "api/client/network_client_providers.h"
#include "models/im/im_client_exception.h"
#include "platform/http/http_client.h"
#include "platform/logging/log_recorder.h"
#include "platform/session/session_providers.h"
#include "providers/provider_container.h"
#include "services/im/im_connection_controller.h"
#include "services/im/im_connection_providers.h"
#include "support/fake_clock.h"
#include "support/fake_im_chat_client.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace imconnectiontest {

using namespace std::chrono_literals;

inline const QString kTicketPath = QStringLiteral("/api/v1/im/session");

// An access token whose payload carries {"sub": subject}.
inline QString accessTokenFor(const QString &subject, const QString &salt = QStringLiteral("a"))
{
    const QByteArray payload = QByteArrayLiteral("{\"sub\":\"") + subject.toUtf8() + QByteArrayLiteral("\",\"n\":\"")
        + salt.toUtf8() + QByteArrayLiteral("\"}");
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".c2ln");
}

inline AuthTokenSnapshot signedInAs(const QString &userId)
{
    return AuthTokenSnapshot { accessTokenFor(userId), QStringLiteral("refresh-") + userId,
        QStringLiteral("entry_home"), userId };
}

// The time limits under test run on the fake clock; the loopback requests get the app's own time-out, as a loaded
// machine may hold a test process for longer than the loopback default of two seconds.
inline void useAppTimeOut(testsupport::NetworkClientFixture &net)
{
    AppConfig config = testsupport::loopbackConfig(net.server);
    config.networkTimeout = 15000;
    net.settings.httpClient = buildAppHttpClient(net.deviceId, {}, false, {}, config, net.clock);
}

// A controller over the fake chat client and the real ticket repository against the loopback server, with its
// timers and wait bounds on a fake clock that starts at the real time (the repository's cache reads that).
struct ImConnectionFixture {
    testsupport::FakeClock clock { Clock::system().now() };
    testsupport::NetworkClientFixture net;
    std::shared_ptr<testsupport::FakeImChatClient> client = std::make_shared<testsupport::FakeImChatClient>();
    LogRecorder logs;
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<ImConnectionController> controller;
    std::vector<ImConnectionState> states;
    std::chrono::seconds ticketLifetime = 2h;
    QString imUserId = QStringLiteral("im-1");
    int ticketsIssued = 0;
    // When set, answers the ticket request instead of the default active ticket.
    std::function<testsupport::FakeResponse(int request)> ticketAnswer;

    ImConnectionFixture()
    {
        useAppTimeOut(net);
        net.server.on(QStringLiteral("POST"), kTicketPath, [this](const testsupport::RecordedRequest &) {
            ++ticketsIssued;
            if (ticketAnswer)
                return ticketAnswer(ticketsIssued);
            return testsupport::FakeResponse::envelope(ticketJson(ticketsIssued));
        });
    }

    ~ImConnectionFixture()
    {
        controller.reset();
        container.reset();
        // Before the chat client goes: the login after a last sign-in, or the preference sync after a last connect,
        // still reads it when its request is called off.
        net.endRequests();
    }

    [[nodiscard]] Json ticketJson(int serial) const
    {
        return Json { { "sdk_app_id", 1400000001 }, { "im_user_id", imUserId.toStdString() },
            { "user_sig", "sig-" + std::to_string(serial) },
            { "expires_at", (clock.now() + ticketLifetime).toIsoUtc().toStdString() }, { "environment", "test" },
            { "account_status", "active" } };
    }

    void start(std::optional<AuthTokenSnapshot> tokens = signedInAs(QStringLiteral("1")),
        std::vector<ProviderOverride> extra = {})
    {
        std::vector<ProviderOverride> overrides { initialAuthTokensProvider.overrideWithValue(tokens),
            networkClientProvider.overrideWithValue(net.client()),
            imChatClientProvider.overrideWithValue(std::shared_ptr<ImChatClient>(client)),
            imConnectionClockProvider.overrideWithValue(&clock) };
        overrides.insert(overrides.end(), extra.begin(), extra.end());
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        controller = container->read(imConnectionStateProvider.notifier());
        QObject::connect(controller.get(), &StateHolderBase::stateChanged, controller.get(),
            [this] { states.push_back(controller->state()); });
    }

    [[nodiscard]] SessionStore &session() const { return *container->read(sessionStoreProvider.notifier()); }

    void signIn(const QString &userId, const QString &salt = QStringLiteral("a"))
    {
        session().setSession(accessTokenFor(userId, salt), QStringLiteral("entry_home"), QStringLiteral("r"),
            { .persist = false, .startsNewAuthentication = true, .userId = userId });
    }

    [[nodiscard]] int ticketRequests() const { return net.server.requestCount(QStringLiteral("POST"), kTicketPath); }

    void waitForState(ImConnectionState wanted)
    {
        testsupport::runUntil([this, wanted] { return controller->state() == wanted; });
    }

    // Lets what is under way end first (a failed login attempt winds down after it logged and armed its retry: a
    // retry due before it ended would join it and be lost), then moves the fake clock and lets what it woke run,
    // requests it sent included.
    void advance(std::chrono::milliseconds step)
    {
        testsupport::runUntilSettled();
        clock.advance(step);
        testsupport::runUntilSettled();
    }

    [[nodiscard]] int logCount(const QString &phase) const
    {
        int count = 0;
        for (const QString &line : logs.lines(QStringLiteral("im.recovery"))) {
            if (line.startsWith(QStringLiteral("phase=") + phase + QStringLiteral(" ")))
                ++count;
        }
        return count;
    }
};

// The failure an ensureConnected() ends with; fails the test when it succeeded.
inline ImClientException connectFailure(ImConnectionController &controller)
{
    try {
        testsupport::runTask(controller.ensureConnected());
    } catch (const ImClientException &failure) {
        return failure;
    }
    ADD_FAILURE() << "ensureConnected succeeded";
    return ImClientException(QString(), std::nullopt, ImFailureKind::Unknown);
}

} // namespace imconnectiontest
