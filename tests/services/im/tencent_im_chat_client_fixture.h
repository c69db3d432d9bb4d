#pragma once

#include "models/im/im_client_exception.h"
#include "platform/im/im_sdk_codes.h"
#include "platform/im/local_im_sdk.h"
#include "platform/im/local_im_service.h"
#include "services/im/recording_im_sdk.h"
#include "services/im/tencent_im_account.h"
#include "services/im/tencent_im_chat_client.h"
#include "support/fake_clock.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <QObject>

#include <chrono>
#include <memory>

// Reaches the client's handle cache and handle recovery, which only the client's own operations use.
class TencentImChatClientTestAccess final {
public:
    static ImProviderMessageHandleCache<ImSdkMessage> &handles(TencentImChatClient &client)
    {
        return client.m_account->handles();
    }
    static QCoro::Task<void> recover(TencentImChatClient &client, ImConversationKey key, QString chatUserId)
    {
        return client.m_account->recoverHandles(std::move(key), std::move(chatUserId));
    }
};

// A task started now and driven by the event loop while the test moves the fake clock.
template<typename T> struct StartedImTask {
    std::shared_ptr<testsupport::runtask::TaskOutcome<T>> outcome
        = std::make_shared<testsupport::runtask::TaskOutcome<T>>();
    QCoro::Task<void> driver;

    explicit StartedImTask(QCoro::Task<T> task)
        : driver(testsupport::runtask::drive<T>(std::move(task), outcome))
    {
    }
    [[nodiscard]] bool done() const { return outcome->done; }
};

// Alice's chat client over a LocalImSdk of a shared LocalImService (behind a RecordingImSdk), with Bob as a
// second account on his own bare SDK. States and events of the client are recorded in order.
class TencentImChatClientFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.addAccount(QStringLiteral("alice"), QStringLiteral("Alice"));
        service.addAccount(QStringLiteral("bob"), QStringLiteral("Bob"));
        localSdk = std::make_unique<LocalImSdk>(service, clock);
        sdk = std::make_unique<RecordingImSdk>(*localSdk);
        client = std::make_unique<TencentImChatClient>(*sdk, nullptr, clock);
        client->connectionStates().subscribe(&context, [this](const ImConnectionState &state) { states << state; });
        client->events().subscribe(&context, [this](const ImEvent &event) { events << event; });
    }

    void TearDown() override
    {
        if (client)
            testsupport::runTask(client->dispose());
        client.reset();
        testsupport::drainEvents();
    }

    template<typename T> T await(QCoro::Task<T> task) { return testsupport::runTask(std::move(task)); }

    // The failure message of a task that must fail with an ImClientException.
    template<typename T> ImClientException failure(QCoro::Task<T> task)
    {
        try {
            await(std::move(task));
        } catch (const ImClientException &error) {
            return error;
        }
        ADD_FAILURE() << "the task did not fail with an ImClientException";
        return ImClientException(QString(), std::nullopt, ImFailureKind::Unknown);
    }

    // Runs the event loop until the task ends, moving the fake clock by `step` between turns.
    template<typename T> void finishAdvancing(StartedImTask<T> &task, std::chrono::milliseconds step)
    {
        for (int turn = 0; turn < 200 && !task.done(); ++turn) {
            testsupport::drainEvents();
            if (!task.done())
                clock.advance(step);
        }
        testsupport::drainEvents();
        ASSERT_TRUE(task.done());
    }

    [[nodiscard]] ImSession session(const QString &userId)
    {
        ImSession value;
        value.sdkAppId = service.sdkAppId();
        value.imUserId = userId;
        value.userSig = service.issueUserSig(userId, std::chrono::hours(1));
        return value;
    }

    void logIn(const QString &userId = QStringLiteral("alice")) { await(client->initialize(session(userId))); }

    // Bob on his own SDK, logged in.
    LocalImSdk &bob()
    {
        if (!bobSdk) {
            bobSdk = std::make_unique<LocalImSdk>(service, clock);
            EXPECT_TRUE(await(bobSdk->initSdk(service.sdkAppId(), nullptr)).data);
            EXPECT_EQ(await(bobSdk->login(QStringLiteral("bob"),
                                service.issueUserSig(QStringLiteral("bob"), std::chrono::hours(1))))
                          .code,
                0);
        }
        return *bobSdk;
    }

    // A text from Bob to Alice, sent straight through Bob's SDK.
    ImSdkMessage bobSends(const QString &text)
    {
        auto created = await(bob().createTextMessage(text));
        ImSdkSendParams params;
        params.message = created.data.message;
        params.receiver = QStringLiteral("alice");
        auto sent = await(bob().sendMessage(params, {}));
        EXPECT_EQ(sent.code, 0);
        testsupport::drainEvents();
        return sent.data;
    }

    template<typename E> [[nodiscard]] QList<E> eventsOf() const
    {
        QList<E> found;
        for (const auto &event : events)
            if (const auto *value = std::get_if<E>(&event))
                found << *value;
        return found;
    }

    testsupport::FakeClock clock;
    LocalImService service { clock };
    std::unique_ptr<LocalImSdk> bobSdk;
    std::unique_ptr<LocalImSdk> localSdk;
    std::unique_ptr<RecordingImSdk> sdk;
    QObject context;
    std::unique_ptr<TencentImChatClient> client;
    QList<ImConnectionState> states;
    QList<ImEvent> events;
};
