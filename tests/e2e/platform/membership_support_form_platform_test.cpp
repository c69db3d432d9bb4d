// The membership support form against the local platform: a question written and sent through the real app,
// and a send whose reply never came back: the app is torn down after the journal write, and the reopened form
// reads the operation back instead of posting the question again.

#include "e2e/platform/platform_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_label.h"
#include "main/app_provider_scope.h"
#include "pages/membership/membership_support_form_page.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "viewmodels/membership/membership_support_form_state.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace e2e {
namespace {

// Matched as text in the platform's request log. The space at the end closes the path, so a longer
// path that starts the same way is not counted.
const QString kSupportPost = QStringLiteral("POST /api/v1/me/membership-support-requests ");

// A send is checked from four sides: the form's controller, the platform's request log, the record
// in the secure store and the history the server returns. Together they tell a question that was
// sent once from one that was repeated or lost.
class MembershipSupportFormJourneyTest : public PlatformJourneyTest {
protected:
    void SetUp() override
    {
        // Set before the base class sets up the journey; countInLog finds nothing without these
        // log lines.
        platform.setRequestLog(true);
        PlatformJourneyTest::SetUp();
    }

    [[nodiscard]] ProviderContainer &container() const { return shown<AppProviderScope>(window.get())->container(); }
    [[nodiscard]] std::shared_ptr<AppRouter> router() const { return container().read(routerRefProvider); }

    // The form on the location, once its reads settled.
    MembershipSupportFormPage *openForm(const QString &location)
    {
        router()->go(location);
        MembershipSupportFormPage *page = nullptr;
        // The page is looked up anew on each try and stays null while another one is current.
        // Visible alone is not enough: the form may still be reading its journal or settling an
        // earlier operation, and all conditions have to hold in the same try.
        waitFor([&] {
            page = qobject_cast<MembershipSupportFormPage *>(router()->currentPage());
            return page && page->isVisible() && page->state().controller().journalReady()
                && !page->state().controller().loading() && !page->state().controller().submitting();
        });
        testsupport::runUntilSettled();
        return page;
    }

    [[nodiscard]] int countInLog(const QString &line)
    {
        // Counts over the platform's output so far, not since the last call. The second test needs
        // this, as its POST comes before the app is stopped and is counted again after the
        // restart.
        return int(QString::fromUtf8(platform.output()).count(line));
    }

    [[nodiscard]] bool journaled() const
    {
        const QMap<QString, QString> values = secure->values();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Only the prefix of the key is compared, so a record counts whatever follows it.
            if (it.key().startsWith(u"membership_support_v1_"))
                return true;
        }
        return false;
    }

    static bool showsText(QWidget *root, const QString &text)
    {
        // Searches the whole tree below root. Hidden labels are passed over, and the text has to
        // match in full.
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return true;
        }
        return false;
    }

    void writeQuestion(MembershipSupportFormPage *page, const QString &text)
    {
        click(shownButtonNamed(page, QStringLiteral("support-topic-refund")));
        // The click is over before the controller has to know the topic, so the text is written
        // only once the choice has arrived there.
        waitFor([&] { return page->state().controller().topic() == SupportTopic::refund; });
        page->messageField()->setFocus();
        // Chinese comes in through the input method as committed text.
        page->messageField()->insertPlainText(text);
        // On return the submit button is shown and enabled, so a test may click it straight away.
        waitFor([&] {
            QAbstractButton *submit = shownButtonNamed(page, QStringLiteral("support-form-submit"));
            return submit && submit->isEnabled();
        });
    }

    [[nodiscard]] Json supportHistory()
    {
        // Asks the platform directly, not through the app, so the result is what the server
        // stored. It returns at most 50 requests, so comparing sizes before and after a send works
        // only while the account has fewer than that.
        const Json envelope = platformRequest("GET", QStringLiteral("/api/v1/me/membership-support-requests?limit=50"),
            nullptr, signedInToken(kFirstPhone));
        return JsonRead::lenientObject(envelope, "data").value("items", Json::array());
    }
};

TEST_F(MembershipSupportFormJourneyTest, AQuestionIsWrittenAndSentThroughTheForm)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    MembershipSupportFormPage *page = openForm(QStringLiteral("/membership/help"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(showsText(page, QStringLiteral("请输入问题说明"))) << "an empty draft says so from the start";
    EXPECT_TRUE(showsText(page, QStringLiteral("会员咨询与投诉")));
    EXPECT_TRUE(shownButtonNamed(page, QStringLiteral("support-form-choose-order")));
    EXPECT_FALSE(shownButtonNamed(page, QStringLiteral("support-form-submit"))->isEnabled());
    screenshot(QStringLiteral("membership-support-form-empty"));

    const QString question = QStringLiteral("昨天 20:10 续费后会员没有延长，<b>订单</b>显示已付款。");
    writeQuestion(page, question);
    // The counter takes the text as written: the seven characters of the bold tags count too.
    EXPECT_TRUE(showsText(page, QStringLiteral("草稿 · %1/2000").arg(question.size())));
    screenshot(QStringLiteral("membership-support-form"));
    screenshot(QStringLiteral("membership-support-form-end"), { .arrange = [page] {
        QScrollBar *bar = page->frame()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
    } });

    // Going back with the unsent draft asks first, keeping the draft as its primary answer.
    page->leave();
    NuvoAlertDialog *ask = nullptr;
    waitFor([&] {
        // Hidden dialogs of the same name are skipped, so that the click below goes to the one on
        // screen.
        for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(QStringLiteral("support-form-leave-dialog")))
            if (dialog->isVisible())
                ask = dialog;
        return ask != nullptr;
    });
    EXPECT_EQ(qobject_cast<QPushButton *>(ask->actions().last())->text(), QStringLiteral("继续编辑"));
    screenshot(QStringLiteral("membership-support-form-leave"));
    // Becomes null if the closed dialog is deleted. The wait below therefore accepts a deleted
    // dialog as well as a hidden one, and the plain pointer is not used after the click.
    const QPointer<NuvoAlertDialog> asked = ask;
    click(qobject_cast<QPushButton *>(ask->actions().last()));
    waitFor([&] { return (!asked || !asked->isVisible()) && !page->state().leaving(); });
    EXPECT_EQ(router()->currentPage(), page);

    // The account may have requests already, so the test compares with this count instead of a
    // fixed number.
    const int before = int(supportHistory().size());
    click(shownButtonNamed(page, QStringLiteral("support-form-submit")));
    waitFor([&] { return router()->currentLocation().startsWith(u"/membership/support-receipt"); });
    EXPECT_EQ(countInLog(kSupportPost), 1);
    const Json history = supportHistory();
    // Has to be an ASSERT, since the next check reads the first entry; the request just sent is
    // expected there, ahead of older ones.
    ASSERT_EQ(int(history.size()), before + 1);
    EXPECT_EQ(QString::fromStdString(history[0]["updates"][0]["message"].get<std::string>()), question)
        << "the markup is sent as written";
    EXPECT_FALSE(journaled()) << "the record went with the receipt";
}

TEST_F(MembershipSupportFormJourneyTest, AFormTornDownBeforeItsReplyReadsTheOperationBackAndNeverPostsTwice)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    MembershipSupportFormPage *page = openForm(QStringLiteral("/membership/help"));
    ASSERT_TRUE(page);
    const QString question = QStringLiteral("换电脑后会员不见了，请帮忙核对归属。");
    writeQuestion(page, question);
    const int before = int(supportHistory().size());
    // The platform carries the question out and the app goes before its answer comes (held on an open connection:
    // a closed one would have Qt's network layer send the request again under the same key).
    ASSERT_TRUE(platform.armFaults({ QStringLiteral("http:POST /api/v1/me/membership-support-requests=hold") }));
    click(shownButtonNamed(page, QStringLiteral("support-form-submit")));
    // The log line shows that the question reached the platform, while the armed fault keeps the
    // answer back. Stopping earlier could end the app before anything was sent.
    waitFor([&] { return countInLog(kSupportPost) == 1; });
    ASSERT_TRUE(journaled()) << "written before the request left";
    // The app goes before any reply reached it.
    stop();
    // The record has to outlive the app: it is all the next run has to know that a send was under
    // way.
    ASSERT_TRUE(journaled());

    start();
    // No sign-in this time: the session of the first run has to lead straight home.
    waitFor([&] { return showsHome(); });
    page = openForm(QStringLiteral("/membership/help"));
    ASSERT_TRUE(page);
    // Taken from the page just opened; the page of the first run went with stop().
    MembershipSupportFormController &controller = page->state().controller();
    // Nothing is clicked in this run, so accepted can only come from the operation that was read
    // back.
    waitFor([&] { return controller.phase() == SupportSubmissionPhase::accepted; });
    EXPECT_TRUE(controller.receipt());
    EXPECT_TRUE(controller.message().isEmpty()) << "the draft emptied once the receipt was read back";
    // At least one, because the form may ask more than once; the number of POSTs below has to be
    // exact.
    EXPECT_GE(countInLog(QStringLiteral("GET /api/v1/me/membership-support-operations/")), 1);
    EXPECT_EQ(countInLog(kSupportPost), 1) << "never posted twice";
    // The log counts what arrived and the history what was stored, so this also shows that the
    // held request was carried out.
    EXPECT_EQ(int(supportHistory().size()), before + 1);
    EXPECT_FALSE(journaled());
}

} // namespace
} // namespace e2e
