/*
 * Exercises the warning shown before a chat link leads to an outside site. The tests start the
 * dialog as a task, press its buttons or keys while that task is pending, then run the task to
 * read the answer. The window and the count of started continue actions are shared through the
 * fixture, so a test can tell an answer from a launch. Two plain functions that build the host
 * text and the message are checked without a window.
 */
#include "components/messages/chat_external_link_dialog.h"

#include "components/common/nuvo_alert_dialog.h"
#include "support/run_task.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

class ChatExternalLinkDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 700);
        m_window.show();
    }

    // Finds a dialog button by its exact label. It returns null when no dialog is open or no label
    // matches, so a call made before the dialog is shown finds nothing.
    QPushButton *button(const QString &text)
    {
        auto *dialog = m_window.findChild<NuvoAlertDialog *>();
        if (!dialog)
            return nullptr;
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }

    // A continue action that counts its starts and answers `result`.
    ChatExternalLinkContinue countingContinue(ChatLinkOpenResult result)
    {
        // The count rises before the result is returned, so a continue action that answers Failed
        // is counted as well.
        return [this, result]() -> QCoro::Task<ChatLinkOpenResult> {
            ++m_continued;
            co_return result;
        };
    }

    QWidget m_window;
    int m_continued = 0;
    const QUrl m_uri { QStringLiteral("https://www.example.com/a?b=1") };
};

TEST_F(ChatExternalLinkDialogTest, ShowsTheSiteAndContinuesOnceOnADoubleClick)
{
    auto result = showChatExternalLinkDialog(&m_window, [] { return true; }, countingContinue(ChatLinkOpenResult::Opened), m_uri);
    auto *dialog = m_window.findChild<NuvoAlertDialog *>();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts.append(label->text());
    EXPECT_TRUE(texts.join(u'|').contains(QStringLiteral("即将打开外部网站")));
    QPushButton *proceed = button(QStringLiteral("继续访问"));
    ASSERT_NE(proceed, nullptr);
    ASSERT_NE(button(QStringLiteral("取消")), nullptr);
    proceed->click();
    // The second click arrives before the task is run to its end. It must not start the action
    // again, which the count of 1 below proves.
    proceed->click();
    EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Opened);
    EXPECT_EQ(m_continued, 1);
}

TEST_F(ChatExternalLinkDialogTest, CancelDismissOrAnInactivePageIgnore)
{
    {
        SCOPED_TRACE("取消");
        auto result = showChatExternalLinkDialog(&m_window, [] { return true; }, countingContinue(ChatLinkOpenResult::Opened), m_uri);
        button(QStringLiteral("取消"))->click();
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Ignored);
    }
    {
        SCOPED_TRACE("Escape");
        auto result = showChatExternalLinkDialog(&m_window, [] { return true; }, countingContinue(ChatLinkOpenResult::Opened), m_uri);
        QTest::keyClick(m_window.findChild<NuvoAlertDialog *>(), Qt::Key_Escape);
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Ignored);
    }
    {
        SCOPED_TRACE("page left");
        // The callback reports that the page is no longer active. Pressing continue then answers
        // Ignored, and the continue action is not started.
        auto result = showChatExternalLinkDialog(&m_window, [] { return false; }, countingContinue(ChatLinkOpenResult::Opened), m_uri);
        button(QStringLiteral("继续访问"))->click();
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Ignored);
    }
    // The count covers all three blocks above, since the fixture is not reset between them.
    EXPECT_EQ(m_continued, 0);
}

TEST_F(ChatExternalLinkDialogTest, AnswersTheOpeningsResult)
{
    auto result = showChatExternalLinkDialog(&m_window, [] { return true; }, countingContinue(ChatLinkOpenResult::Failed), m_uri);
    button(QStringLiteral("继续访问"))->click();
    EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Failed);
}

TEST(ChatExternalLinkAuthorityTest, HostWithAPortOtherThanTheDefault)
{
    // A port is dropped when it is the scheme's default, 443 for https and 80 for http, so 8443
    // stays. An IPv6 host keeps its brackets, and a Chinese host appears in its ASCII form.
    const struct {
        const char16_t *address;
        const char *authority;
    } cases[] = {
        { u"https://www.example.com/a", "www.example.com" },
        { u"https://www.example.com:443/a", "www.example.com" },
        { u"https://www.example.com:8443/a", "www.example.com:8443" },
        { u"http://example.com:80", "example.com" },
        { u"http://[::1]:8080/x", "[::1]:8080" },
        { u"https://例子.测试/", "xn--fsqu00a.xn--0zwm56d" },
    };
    for (const auto &c : cases) {
        const QUrl uri(QString::fromUtf16(c.address));
        SCOPED_TRACE(c.authority);
        EXPECT_EQ(chatExternalLinkAuthority(uri).toStdString(), c.authority);
    }
    EXPECT_EQ(chatExternalLinkMessage(QUrl(QStringLiteral("https://a.example.com:8443/x"))),
        QStringLiteral("你将离开 MaroVane，访问第三方网站：\na.example.com:8443\n请注意保护个人信息。"));
}

} // namespace
