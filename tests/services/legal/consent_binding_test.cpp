/*
 * Checks how one process-wide binding gates clipboard use on a consent callback. The tests flip a
 * shared flag and look at the result by four routes: the gate itself, the application's clipboard
 * wrapper, encoded messages sent through the binding's messenger, and key presses in a real text
 * field. The desktop clipboard is seeded with known text before each test, so a leaked read or
 * write shows up as changed text. Since the binding outlives a single test, its callback has to be
 * pointed back at the shared flag.
 */
#include "services/legal/consent_binding.h"

#include "platform/channels/json_method_codec.h"
#include "platform/channels/platform_channels.h"
#include "platform/channels/platform_messenger.h"
#include "platform/channels/standard_method_codec.h"
#include "platform/clipboard/app_clipboard.h"
#include "platform/clipboard/clipboard_gate.h"
#include "support/run_task.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::runTask;

// The binding is one per process: every test here shares it and this flag, which plays the legal runtime's
// explicit-consent flag.
bool g_consented = false;

bool flagConsented()
{
    return g_consented;
}

class ConsentBindingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_consented = false;
        m_binding = &ConsentBinding::ensureConsentInitialized(&flagConsented);
        // A test may have pointed the binding elsewhere, as a later start does.
        m_binding->useConsentTest(&flagConsented);
        // Seeded with non-empty text so that an empty answer from the code under test can be told
        // from a clipboard that is simply empty.
        QGuiApplication::clipboard()->setText(QStringLiteral("系统剪贴板里的文字"));
    }

    void TearDown() override { g_consented = false; }

    // Encodes the call as JSON, sends it on the system channel and waits up to 500 ms. Both
    // failures come back as strings, so a test can tell "no reply" from a successful envelope
    // whose value is null.
    Json systemReply(const char *method, const Json &arguments = nullptr)
    {
        const auto reply = runTask(m_binding->messenger().send(QString::fromLatin1(PlatformChannels::kSystem),
                                                               JsonMethodCodec::encodeMethodCall(
                                                                   {QString::fromLatin1(method), arguments})),
                                   std::chrono::milliseconds(500));
        if (!reply)
            return "no reply";
        const auto envelope = JsonMethodCodec::decodeEnvelope(*reply);
        return envelope ? envelope->value : Json("undecodable");
    }

    ConsentBinding *m_binding = nullptr;
};

TEST_F(ConsentBindingTest, IsInstalledOnceAndKeepsTheFirstConsentTest)
{
    EXPECT_EQ(ConsentBinding::instance(), m_binding);
    // The second call passes a callback that would grant consent, yet gets the same object back.
    // The gate staying closed on the next line shows that the new callback was not adopted.
    EXPECT_EQ(&ConsentBinding::ensureConsentInitialized([] { return true; }), m_binding);
    EXPECT_FALSE(ClipboardGate::allowed());
    g_consented = true;
    EXPECT_TRUE(ClipboardGate::allowed());
}

TEST_F(ConsentBindingTest, ALaterStartPointsTheClipboardAndTheMessagesAtItsOwnConsent)
{
    g_consented = true;
    ASSERT_TRUE(ClipboardGate::allowed());
    bool laterStartConsented = false;
    m_binding->useConsentTest([&laterStartConsented] { return laterStartConsented; });
    EXPECT_FALSE(ClipboardGate::allowed()) << "the earlier start's consent no longer counts";
    EXPECT_EQ(systemReply("Clipboard.hasStrings", "text/plain"), (Json{{"value", false}}));

    laterStartConsented = true;
    EXPECT_TRUE(ClipboardGate::allowed());
    EXPECT_EQ(systemReply("Clipboard.hasStrings", "text/plain"), (Json{{"value", true}}));
    // The callback above holds a reference to a local variable, so it must be replaced before this
    // test returns; the binding lives on and would otherwise read a dead variable.
    m_binding->useConsentTest(&flagConsented);
}

TEST_F(ConsentBindingTest, AppClipboardIsEmptyAndKeepsNothingBeforeConsent)
{
    EXPECT_FALSE(AppClipboard::hasText());
    EXPECT_EQ(AppClipboard::text(), QString());
    EXPECT_FALSE(AppClipboard::setText(QStringLiteral("CoBo 号 123")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("系统剪贴板里的文字"));

    g_consented = true;
    EXPECT_TRUE(AppClipboard::hasText());
    EXPECT_EQ(AppClipboard::text(), QStringLiteral("系统剪贴板里的文字"));
    EXPECT_TRUE(AppClipboard::setText(QStringLiteral("CoBo 号 123")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("CoBo 号 123"));
}

TEST_F(ConsentBindingTest, ClipboardMessagesReachTheDesktopOnlyAfterConsent)
{
    EXPECT_EQ(systemReply("Clipboard.hasStrings", "text/plain"), (Json{{"value", false}}));
    EXPECT_EQ(systemReply("Clipboard.getData", "text/plain"), nullptr);
    // The reply to setData is null both before and after consent, so it says nothing about the
    // write. The clipboard text read afterwards is what tells the two cases apart.
    EXPECT_EQ(systemReply("Clipboard.setData", {{"text", "复制的内容"}}), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("系统剪贴板里的文字"));

    g_consented = true;
    EXPECT_EQ(systemReply("Clipboard.hasStrings", "text/plain"), (Json{{"value", true}}));
    EXPECT_EQ(systemReply("Clipboard.getData", "text/plain"), (Json{{"text", "系统剪贴板里的文字"}}));
    EXPECT_EQ(systemReply("Clipboard.setData", {{"text", "复制的内容"}}), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("复制的内容"));
    // The desktop has no text actions and does not implement other system methods.
    const auto actions = runTask(m_binding->messenger().send(
        QString::fromLatin1(PlatformChannels::kTextProcessing),
        StandardMethodCodec::encodeMethodCall({QStringLiteral("ProcessText.queryTextActions"), nullptr})));
    ASSERT_TRUE(actions.has_value());
    EXPECT_EQ(StandardMethodCodec::decodeEnvelope(*actions)->value, Json::object());
    EXPECT_EQ(systemReply("SystemNavigator.pop"), "no reply");
}

TEST_F(ConsentBindingTest, TextWidgetShortcutsStayOffTheClipboardUntilConsent)
{
    QLineEdit field;
    field.setText(QStringLiteral("协议里的一段话"));
    field.show();
    field.selectAll();

    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("系统剪贴板里的文字"));
    // Drops the selection and puts the cursor at the front, so a paste that got through would
    // insert the seeded text there, and the letter typed next lands before the existing text.
    field.setCursorPosition(0);
    QTest::keyClick(&field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field.text(), QStringLiteral("协议里的一段话"));
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(field.text(), QStringLiteral("a协议里的一段话")) << "other keys still reach the widget";

    g_consented = true;
    field.selectAll();
    QTest::keyClick(&field, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a协议里的一段话"));
}

} // namespace
