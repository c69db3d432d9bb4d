/*
 * Checks the messenger that stands between the app and the platform and holds back certain calls
 * until consent is given. A local messenger plays the platform: its handlers record each message
 * and answer with a marker, so a reply shows whether the message was passed on or answered in
 * place. Before consent, clipboard calls and the text action query get local answers, and the
 * other messages tried here go through unchanged. Messages from the platform to the app are not
 * held back.
 */
#include "platform/channels/consent_binary_messenger.h"

#include "platform/channels/json_method_codec.h"
#include "platform/channels/local_platform_messenger.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/standard_method_codec.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

const QString kSystem = QString::fromLatin1(PlatformChannels::kSystem);
const QString kTextProcessing = QString::fromLatin1(PlatformChannels::kTextProcessing);
// A channel without local answers, used to show that the channel counts as well as the method
// name.
const QString kChat = QStringLiteral("com.pelvorix.cobo/im");

// A platform side that records what reaches it and answers with a marker.
class ConsentBinaryMessengerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const QString &channel : {kSystem, kTextProcessing, kChat}) {
            // The channel is captured by value because the handler outlives the loop variable.
            m_host->setHostHandler(channel, [this, channel](QByteArray message) -> QCoro::Task<PlatformMessenger::Reply> {
                m_forwarded.append({channel, message});
                co_return QByteArray("from-host");
            });
        }
    }

    // The wait is limited to half a second, since a reply that never came would otherwise hold up
    // the test.
    PlatformMessenger::Reply send(const QString &channel, const QByteArray &message)
    {
        return runTask(m_messenger.send(channel, message), std::chrono::milliseconds(500));
    }

    std::shared_ptr<LocalPlatformMessenger> m_host = std::make_shared<LocalPlatformMessenger>();
    bool m_consented = false;
    // Asks through a function instead of taking a value, so a test can give consent after the
    // messenger has been built.
    ConsentBinaryMessenger m_messenger{m_host, [this] { return m_consented; }};
    QList<std::pair<QString, QByteArray>> m_forwarded;
};

// Left out, the arguments become JSON null, which is still a complete method call.
QByteArray systemCall(const char *method, const Json &arguments = nullptr)
{
    return JsonMethodCodec::encodeMethodCall({QString::fromLatin1(method), arguments});
}

// The same call in the binary encoding, which the text processing channel uses; the two encodings
// are not interchangeable.
QByteArray textCall(const char *method, const Json &arguments = nullptr)
{
    return StandardMethodCodec::encodeMethodCall({QString::fromLatin1(method), arguments});
}

TEST_F(ConsentBinaryMessengerTest, AnswersClipboardAndTextActionQueriesLocallyBeforeConsent)
{
    // Each answer is what an empty platform would say: no text on the clipboard, null data, no
    // actions. Setting the clipboard also reports success, although its text goes nowhere.
    const struct {
        const char *name;
        QString channel;
        QByteArray message;
        QByteArray answer;
    } cases[] = {
        {"hasStrings", kSystem, systemCall("Clipboard.hasStrings", "text/plain"),
         JsonMethodCodec::encodeSuccessEnvelope(Json{{"value", false}})},
        {"getData", kSystem, systemCall("Clipboard.getData", "text/plain"), JsonMethodCodec::encodeSuccessEnvelope(nullptr)},
        {"setData", kSystem, systemCall("Clipboard.setData", {{"text", "机密"}}),
         JsonMethodCodec::encodeSuccessEnvelope(nullptr)},
        {"queryTextActions", kTextProcessing, textCall("ProcessText.queryTextActions"),
         StandardMethodCodec::encodeSuccessEnvelope(Json::object())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.channel, c.message), c.answer);
    }
    EXPECT_TRUE(m_forwarded.isEmpty());
    // Without its argument the query gets the same answer, so the method name alone decides.
    EXPECT_EQ(JsonMethodCodec::decodeEnvelope(*send(kSystem, systemCall("Clipboard.hasStrings")))->value,
              (Json{{"value", false}}));
}

TEST_F(ConsentBinaryMessengerTest, ForwardsEverythingElseUnchangedBeforeConsent)
{
    // Each entry misses a local answer for one reason: another method, unreadable bytes, the wrong
    // encoding for its channel, or a clipboard call on a different channel. Both the channel and
    // the decoded name have to match.
    const QList<std::pair<QString, QByteArray>> messages = {
        {kSystem, systemCall("SystemNavigator.pop")},
        {kSystem, QByteArray("not a method call")},
        // The JSON codec does not read the standard encoding: counts as no method name.
        {kSystem, textCall("Clipboard.getData")},
        {kTextProcessing, textCall("ProcessText.processTextAction", Json::array({"id", "text", true}))},
        {kTextProcessing, systemCall("ProcessText.queryTextActions")},
        {kChat, systemCall("Clipboard.getData")},
    };
    for (const auto &[channel, message] : messages) {
        SCOPED_TRACE(message.toStdString());
        EXPECT_EQ(send(channel, message), QByteArray("from-host"));
    }
    // Compares channels, bytes and order at once, so a message that was encoded anew or sent twice
    // would fail.
    EXPECT_EQ(m_forwarded, messages);
}

TEST_F(ConsentBinaryMessengerTest, OpensTheMomentConsentIsHeld)
{
    const QByteArray getData = systemCall("Clipboard.getData", "text/plain");
    EXPECT_EQ(send(kSystem, getData), JsonMethodCodec::encodeSuccessEnvelope(nullptr));
    // The same messenger and the same bytes are used before and after, so only the consent has
    // changed.
    m_consented = true;
    EXPECT_EQ(send(kSystem, getData), QByteArray("from-host"));
    EXPECT_EQ(send(kTextProcessing, textCall("ProcessText.queryTextActions")), QByteArray("from-host"));
    // Two and not three: the call made before consent was answered in place and is not sent on
    // later.
    EXPECT_EQ(m_forwarded.size(), 2);
}

TEST_F(ConsentBinaryMessengerTest, LocalAnswersArriveThroughTheEventLoop)
{
    bool answered = false;
    // The references are parameters because those are kept in the coroutine's own frame, while
    // captures belong to the lambda object.
    auto watcher = [](ConsentBinaryMessenger &messenger, bool &done) -> QCoro::Task<void> {
        (void)co_await messenger.send(kSystem, systemCall("Clipboard.hasStrings"));
        done = true;
    };
    auto task = watcher(m_messenger, answered);
    // The task starts running as soon as it is called, so send has already been reached. That it
    // is not done yet shows the local answer does not come back within the call, just like one
    // from the platform.
    EXPECT_FALSE(answered);
    testsupport::runUntil([&] { return answered; }, std::chrono::milliseconds(500));
}

TEST_F(ConsentBinaryMessengerTest, IncomingMessagesReachTheAppBeforeConsent)
{
    QByteArray received;
    m_messenger.setMessageHandler(kSystem, [&received](QByteArray message) -> QCoro::Task<PlatformMessenger::Reply> {
        received = message;
        co_return QByteArray("ack");
    });
    const QByteArray incoming = systemCall("SystemChrome.systemUIChange", Json::array({true}));
    // Goes in through the host, the opposite direction to send, while consent is still missing.
    // The handler's reply travels back to the host.
    EXPECT_EQ(runTask(m_host->deliverToApp(kSystem, incoming)), QByteArray("ack"));
    EXPECT_EQ(received, incoming);

    // An empty handler removes the earlier one, after which a delivered message has no reply at
    // all, which differs from an empty one.
    m_messenger.setMessageHandler(kSystem, {});
    EXPECT_EQ(runTask(m_host->deliverToApp(kSystem, incoming)), std::nullopt);
}

} // namespace
