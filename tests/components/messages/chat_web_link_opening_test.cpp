/*
 * Follows a web link from its message text through policy, warning and launch to the result and
 * the toast. The fixture supplies each collaborator: an opener that records addresses instead of
 * starting a browser, a flag for whether the page is active, and a policy naming the official
 * sites. Official links run straight through, while others wait until the dialog's continue button
 * is pressed.
 */
#include "components/messages/chat_web_link_opening.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "services/chat/chat_link_opener.h"
#include "models/chat/chat_link_policy.h"
#include "support/run_task.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class ChatWebLinkOpeningTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(390, 700);
        m_window.show();
    }

    // Takes the first link found in the text. If the parser finds none, the result is a
    // default-constructed link rather than an error.
    ChatMessageLink link(const QString &text)
    {
        return parseChatMessageLinks(text).value(0);
    }

    // The launch holds its own reference to the opener, so replacing m_opener later does not
    // affect an opening already started. The page flag is read through the fixture each time it is
    // asked for, so a later change is seen.
    QCoro::Task<ChatLinkOpenResult> open(const ChatMessageLink &target)
    {
        ChatLinkLaunch launch;
        if (m_opener)
            launch = [opener = m_opener](QString text, bool external) { return opener->open(std::move(text), external); };
        return openChatWebLink(&m_window, [this] { return m_active; }, std::move(launch), m_policy, target);
    }

    // The asserts leave this helper but not the calling test, which goes on after a failure here.
    void clickContinue()
    {
        auto *dialog = m_window.findChild<NuvoAlertDialog *>();
        ASSERT_NE(dialog, nullptr);
        auto *proceed = dialog->findChild<QPushButton *>(u"chat_external_link_continue"_s);
        ASSERT_NE(proceed, nullptr);
        proceed->click();
    }

    [[nodiscard]] QString toastText() const
    {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast ? toast->message() : QString();
    }

    QWidget m_window;
    bool m_active = true;
    bool m_launchSucceeds = true;
    QList<QUrl> m_launched;
    std::shared_ptr<ChatLinkOpener> m_opener = std::make_shared<ChatLinkOpener>([this](const QUrl &uri) {
        m_launched.append(uri);
        return m_launchSucceeds;
    });
    ChatLinkPolicy m_policy { u"https://api.marovane.com"_s, u"https://www.marovane.com/invite.html"_s };
};

TEST_F(ChatWebLinkOpeningTest, OfficialSitesOpenWithoutTheWarning)
{
    auto result = open(link(u"https://www.marovane.com/?a=1#/posts/12"_s));
    EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Opened);
    EXPECT_EQ(m_window.findChild<NuvoAlertDialog *>(), nullptr);
    ASSERT_EQ(m_launched.size(), 1);
    EXPECT_EQ(m_launched[0].host(), u"www.marovane.com"_s);
}

TEST_F(ChatWebLinkOpeningTest, OutsideSitesOpenAfterTheWarning)
{
    auto result = open(link(u"www.example.com/path"_s));
    // Nothing may be launched while the warning is waiting for an answer.
    EXPECT_TRUE(m_launched.isEmpty());
    clickContinue();
    EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Opened);
    ASSERT_EQ(m_launched.size(), 1);
    // The message text has no scheme, and the launched address gets https.
    EXPECT_EQ(m_launched[0], QUrl(u"https://www.example.com/path"_s));
}

TEST_F(ChatWebLinkOpeningTest, FailuresToastWhileThePageIsActive)
{
    m_launchSucceeds = false;
    {
        auto result = open(link(u"https://example.com/a"_s));
        clickContinue();
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Failed);
        EXPECT_EQ(toastText(), u"链接暂时无法打开，请复制后在浏览器访问"_s);
    }
    {
        // A link text that the rule refuses, whatever its address says.
        ChatMessageLink refused = link(u"https://www.marovane.com/"_s);
        refused.text = u"https://user@www.marovane.com/"_s;
        auto result = open(refused);
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Invalid);
        EXPECT_EQ(toastText(), u"该链接暂不支持打开"_s);
    }
    {
        // A different toast is put up first. If it is still the current one at the end, the
        // failure showed none of its own.
        NuvoToast::show(&m_window, u"别的提示"_s);
        m_opener = std::make_shared<ChatLinkOpener>([](const QUrl &) { return false; });
        m_active = false; // the page was left; the launch itself is not the page's to stop
        // An official address needs no dialog, so the launch runs although the page is inactive.
        // The caller still receives Failed.
        auto result = open(link(u"https://www.marovane.com/"_s));
        EXPECT_EQ(testsupport::runTask(std::move(result), 2s), ChatLinkOpenResult::Failed);
        EXPECT_EQ(toastText(), u"别的提示"_s);
    }
}

} // namespace
