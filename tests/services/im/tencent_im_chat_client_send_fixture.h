#pragma once

#include "services/im/send_capturing_im_sdk.h"
#include "services/im/tencent_im_chat_client_fixture.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

// The chat client fixture with every send captured, group creation answerable by the test, the attachment
// cache in the test-mode cache folder, and Bob as a second chat client on his own SDK.
class TencentImChatClientSendFixture : public TencentImChatClientFixture {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        TencentImChatClientFixture::SetUp();
        capturing = std::make_unique<SendCapturingImSdk>(*sdk);
        client = std::make_unique<TencentImChatClient>(*capturing, nullptr, clock);
        client->connectionStates().subscribe(&context, [this](const ImConnectionState &state) { states << state; });
        client->events().subscribe(&context, [this](const ImEvent &event) { events << event; });
    }

    void TearDown() override
    {
        if (bobClient)
            testsupport::runTask(bobClient->dispose());
        bobClient.reset();
        TencentImChatClientFixture::TearDown();
    }

    // Bob's own chat client, logged in; what it receives lands in bobEvents.
    TencentImChatClient &bobChat()
    {
        if (!bobClient) {
            bobLocal = std::make_unique<LocalImSdk>(service, clock);
            bobClient = std::make_unique<TencentImChatClient>(*bobLocal, nullptr, clock);
            bobClient->events().subscribe(&context, [this](const ImEvent &event) { bobEvents << event; });
            await(bobClient->initialize(session(QStringLiteral("bob"))));
        }
        return *bobClient;
    }

    template<typename E> [[nodiscard]] QList<E> bobEventsOf() const
    {
        QList<E> found;
        for (const auto &event : bobEvents)
            if (const auto *value = std::get_if<E>(&event))
                found << *value;
        return found;
    }

    // A file in the test's own folder.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A group of Alice's with the given members, created through the client.
    QString createGroup(const QStringList &members, const QString &groupId = QStringLiteral("@TGS#send"))
    {
        ImGroupCreationRequest request{groupId, QStringLiteral("Public"), QStringLiteral("测试群"), members,
            QStringLiteral("ticket-1"), std::nullopt};
        return await(client->createGroup(request)).groupId;
    }

    std::unique_ptr<SendCapturingImSdk> capturing;
    std::unique_ptr<LocalImSdk> bobLocal;
    std::unique_ptr<TencentImChatClient> bobClient;
    QList<ImEvent> bobEvents;
    QTemporaryDir files;
};
