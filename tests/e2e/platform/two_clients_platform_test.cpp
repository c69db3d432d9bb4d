// Two instances of the running application, each from its entry point with stores of its own, signed in as two
// sample accounts and chatting through the local platform in both directions.
#include "e2e/platform/chat_platform_journey.h"

namespace e2e {
namespace {

class TwoClientsPlatformJourneyTest : public ChatPlatformJourneyTest {
protected:
    void TearDown() override
    {
        other.reset();
        ChatPlatformJourneyTest::TearDown();
    }

    // The second instance: its own preferences file and credential store.
    void startOther()
    {
        const QString path = otherDirectory.filePath(QStringLiteral("preferences.json"));
        other = AppEntry::start(StartupDependencies::overStores(
            [path] { return std::shared_ptr<PreferencesStore>(JsonFilePreferencesStore::openOrReset(path)); },
            otherSecure));
        other->resize(440, 800);
    }

    // The driver's steps act on the window under test: this runs them on the other instance.
    void onOther(const std::function<void()> &steps)
    {
        std::swap(window, other);
        steps();
        std::swap(window, other);
    }

    QTemporaryDir otherDirectory;
    std::shared_ptr<InMemorySecureStore> otherSecure = std::make_shared<InMemorySecureStore>();
    std::unique_ptr<QWidget> other;
};

TEST_F(TwoClientsPlatformJourneyTest, TwoInstancesSignedInAsTwoAccountsChatBothWays)
{
    signInAs(kFirstPhone);
    startOther();
    onOther([&] { signInToHome(kSecondPhone, kSamplePassword); });
    // Both instances stay signed in side by side, each on its own chat connection.
    EXPECT_TRUE(showsHome());
    onOther([&] { EXPECT_TRUE(showsHome()); });

    // 林小雨 writes to 陈一舟; his instance shows it in the conversation he opens from his messages tab.
    ConversationPage *hers = openConversation(QStringLiteral("c2c:") + kYizhouImId);
    ASSERT_TRUE(hers);
    const QString hello = QStringLiteral("一舟，周六我带相机过去");
    typeAndSend(hers, hello);
    ASSERT_TRUE(reached([&] { return showsSent(hers, hello); }));
    ConversationPage *his = nullptr;
    onOther([&] { his = openConversation(QStringLiteral("c2c:") + kXiaoyuImId); });
    ASSERT_TRUE(his);
    ASSERT_TRUE(reached([&] { return messageWithText(his, hello) && !messageWithText(his, hello)->isMine; }));

    // He answers; it arrives in her open conversation, and his open conversation read hers.
    const QString answer = QStringLiteral("好的，帮我拍几张合照");
    typeAndSend(his, answer);
    ASSERT_TRUE(reached([&] { return showsSent(his, answer); }));
    ASSERT_TRUE(reached([&] { return messageWithText(hers, answer) && !messageWithText(hers, answer)->isMine; }));
    ASSERT_TRUE(reached([&] { return showsPeerRead(hers, hello); }));

    screenshot(QStringLiteral("two-clients-first"));
    onOther([&] { screenshot(QStringLiteral("two-clients-second")); });
}

} // namespace
} // namespace e2e
