// The booking page's actions and its cancellation block in the real app against the local platform: 林小雨 moves her
// bookings on from the bar and the page's own buttons (a held candidate, nothing to pay, the pay notice, a
// cancellation, completion, a review and after-sales), shows the start and end codes that her on-site contact
// 陈一舟 and the staff member 旅行者苏苏 then use, asks to end a service early, and 苏苏 decides such requests.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_choice_sheet.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_cancellation_section.h"
#include "pages/companion/companion_booking_detail_page.h"
#include "pages/companion/companion_change_detail_page.h"
#include "support/input_method_typing.h"
#include "viewmodels/companion/companion_booking_detail_state.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>

namespace e2e {
namespace {

const QString kActionsStaffPhone = QStringLiteral("13800000006");

class CompanionBookingActionsJourneyTest : public CompanionJourneyTest {
protected:
    // The state line the page shows now.
    static QString statusTitle(QWidget *page)
    {
        for (QLabel *label : page->findChildren<QLabel *>(QStringLiteral("booking-status-title")))
            if (label->isVisible())
                return label->text();
        return {};
    }
    void waitForStatus(QWidget *page, const QString &title)
    {
        SCOPED_TRACE(title.toStdString());
        waitFor([&] { return statusTitle(page) == title; });
    }
    // The action's button in the bar under the body, or in the page's own panel "预约管理".
    static QPushButton *barAction(QWidget *page, const QString &code)
    {
        QWidget *bottom = page->findChild<QWidget *>(QStringLiteral("companion-booking-detail-bottom"));
        return bottom ? named(bottom, QStringLiteral("companion-action-") + code) : nullptr;
    }
    static QPushButton *formAction(QWidget *page, const QString &code)
    {
        for (QWidget *form : page->findChildren<QWidget *>(QStringLiteral("companion-booking-actions")))
            if (form->isVisible())
                if (QPushButton *found = named(form, QStringLiteral("companion-action-") + code))
                    return found;
        return nullptr;
    }
    // Waits for the enabled button and taps it.
    void tapWhenReady(const std::function<QPushButton *()> &find)
    {
        waitFor([&] { return find() && find()->isEnabled(); });
        tap(find());
    }
    // Taps the button until the overlay of that name opens, and gives it.
    template<typename Overlay> Overlay *tapUntilOpen(const std::function<QPushButton *()> &find, const QString &name)
    {
        const auto open = [&]() -> Overlay * {
            for (Overlay *overlay : window->findChildren<Overlay *>(name))
                if (overlay->isVisible())
                    return overlay;
            return nullptr;
        };
        waitFor([&] {
            if (open())
                return true;
            if (find() && find()->isEnabled())
                tap(find());
            return open() != nullptr;
        });
        return open();
    }
    // Types the text into the open text dialog and confirms it.
    void answerTextDialog(const QString &text)
    {
        auto *dialog = openDialogNamed<NuvoAlertDialog>(QStringLiteral("companion-text-dialog"));
        ASSERT_TRUE(dialog);
        QPointer<NuvoAlertDialog> open(dialog);
        QWidget *input = dialog->findChild<QWidget *>(QStringLiteral("companion-text-dialog-input"));
        if (auto *line = qobject_cast<QLineEdit *>(input))
            line->setText(text);
        else if (auto *lines = qobject_cast<QPlainTextEdit *>(input))
            lines->setPlainText(text);
        else
            FAIL() << "no input in the text dialog";
        tap(named(dialog, QStringLiteral("companion-text-dialog-confirm")));
        waitFor([&] { return !open || !open->isVisible(); });
    }
    // Answers the open alert of that name with its button of that text.
    void answerAlert(const QString &name, const QString &answer)
    {
        auto *dialog = openDialogNamed<NuvoAlertDialog>(name);
        ASSERT_TRUE(dialog);
        QPointer<NuvoAlertDialog> open(dialog);
        tap(button(dialog, answer));
        waitFor([&] { return !open || !open->isVisible(); });
    }
    // The digits of the open code dialog, which it then closes.
    QString readCode(const char *shot = nullptr)
    {
        auto *dialog = openDialogNamed<NuvoAlertDialog>(QStringLiteral("companion-action-code"));
        if (!dialog)
            return {};
        QLabel *digits = dialog->findChild<QLabel *>(QStringLiteral("companion-action-code-text"));
        const QString code = digits ? digits->text() : QString();
        if (shot)
            screenshot(QString::fromLatin1(shot));
        QPointer<NuvoAlertDialog> open(dialog);
        tap(button(dialog, QStringLiteral("关闭")));
        waitFor([&] { return !open || !open->isVisible(); });
        return code;
    }
    Json bookingOnPlatform(const QString &id, const QString &token)
    {
        return platformRequest("GET", QStringLiteral("/api/v2/companion/bookings/") + id, nullptr, token).value("data", Json::object());
    }
    Json cancellationsOnPlatform(const QString &id, const QString &token)
    {
        return platformRequest("GET", QStringLiteral("/api/v1/companion/bookings/%1/cancellation-requests").arg(id), nullptr, token)
            .value("data", Json::object())
            .value("items", Json::array());
    }
    // Scrolls the page's body until the widget of that name is in view before each size of a screenshot.
    static JourneyShot scrolledToBlock(CompanionBookingDetailPage *page, const QString &name)
    {
        JourneyShot shot;
        shot.arrange = [page, name] {
            for (auto *scroll : page->findChildren<QScrollArea *>(QStringLiteral("companion-booking-scroll"))) {
                QWidget *block = scroll->isVisible() ? scroll->findChild<QWidget *>(name) : nullptr;
                if (block)
                    scroll->ensureWidgetVisible(block, 0, 16);
            }
        };
        return shot;
    }
    // The cancellation block the page shows now.
    static CompanionCancellationSection *cancellationBlock(QWidget *page)
    {
        for (auto *block : page->findChildren<CompanionCancellationSection *>())
            if (block->isVisible())
                return block;
        return nullptr;
    }
    static QPushButton *decisionButton(QWidget *page, const QString &decision, const QString &request)
    {
        return named(page, QStringLiteral("companion-cancellation-%1-%2").arg(decision, request));
    }
};

TEST_F(CompanionBookingActionsJourneyTest, TheBuyerMovesHerBookingsOnWithTheirActions)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    const QString token = signedInToken(kFirstPhone);

    // A held candidate: "换一位" beside the primary "确认此人员" in the bar, the cancellation in the page's panel.
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6201"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(barAction(page, QStringLiteral("reject")));
    EXPECT_EQ(barAction(page, QStringLiteral("reject"))->text(), QStringLiteral("换一位"));
    ASSERT_TRUE(barAction(page, QStringLiteral("accept")));
    EXPECT_EQ(barAction(page, QStringLiteral("accept"))->text(), QStringLiteral("确认此人员"));
    EXPECT_FALSE(formAction(page, QStringLiteral("reject")));
    ASSERT_TRUE(formAction(page, QStringLiteral("cancel")));
    EXPECT_EQ(formAction(page, QStringLiteral("cancel"))->text(), QStringLiteral("申请取消"));
    screenshot(QStringLiteral("companion-booking-actions-buyer"), scrolledToBlock(page, QStringLiteral("companion-booking-actions")));
    tapWhenReady([&] { return barAction(page, QStringLiteral("accept")); });
    waitForStatus(page, QStringLiteral("待付款"));
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6201"), token)["status"], "AWAITING_PAYMENT");
    waitFor([&] { return barAction(page, QStringLiteral("pay")) != nullptr; });

    // To pay: only the notice that points to the phone app; nothing is written.
    page = openBooking(QStringLiteral("cb-6202"));
    ASSERT_TRUE(page);
    const Json unpaid = bookingOnPlatform(QStringLiteral("cb-6202"), token);
    tapWhenReady([&] { return barAction(page, QStringLiteral("pay")); });
    waitFor([&] {
        NuvoToastMessage *toast = NuvoToast::current();
        return toast && toast->message() == QStringLiteral("请在手机应用中使用微信或支付宝付款");
    });
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6202"), token)["version"], unpaid["version"]);
    EXPECT_EQ(statusTitle(page), QStringLiteral("待付款"));

    // Nothing to pay: confirmed at once.
    page = openBooking(QStringLiteral("cb-6203"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("confirm_zero_payment")); });
    waitForStatus(page, QStringLiteral("已预约 · 待服务"));
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6203"), token)["status"], "BOOKED");
    waitFor([&] { return barAction(page, QStringLiteral("start_code")) != nullptr; });

    // A cancellation with its reason, from the page's panel.
    page = openBooking(QStringLiteral("cb-6212"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return formAction(page, QStringLiteral("cancel")); });
    answerTextDialog(QStringLiteral("行程有变，不去了"));
    waitForStatus(page, QStringLiteral("订单已取消"));
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6212"), token)["status"], "CANCELLED");
    EXPECT_FALSE(barAction(page, QStringLiteral("start_code")));

    // Completion after a check, then the review its bar offers next: a rating and a text.
    page = openBooking(QStringLiteral("cb-6207"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("confirm_complete")); });
    answerAlert(QStringLiteral("companion-action-confirm"), QStringLiteral("确认完成"));
    waitForStatus(page, QStringLiteral("服务已完成"));
    // The page keeps a second tap within half a second of the first from running: tapped until it opens.
    NuvoChoiceSheet *sheet = tapUntilOpen<NuvoChoiceSheet>([&] { return barAction(page, QStringLiteral("review")); },
        QStringLiteral("nuvo-choice-sheet"));
    ASSERT_TRUE(sheet);
    QPushButton *four = nullptr;
    for (QPushButton *row : sheet->findChildren<QPushButton *>(QStringLiteral("nuvo-choice-option")))
        for (QLabel *label : row->findChildren<QLabel *>())
            four = label->text() == QStringLiteral("4 星") ? row : four;
    ASSERT_TRUE(four);
    four->click();
    answerTextDialog(QStringLiteral("讲解很细致，<i>下次</i>再约"));
    waitFor([&] { return !bookingOnPlatform(QStringLiteral("cb-6207"), token)["review"].is_null(); });
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6207"), token)["review"]["rating"], 4);
    waitFor([&] { return barAction(page, QStringLiteral("review")) == nullptr && showsText(page, QStringLiteral("本单评价")); });

    // A finished booking: its notes read as written, and after-sales with a reason.
    page = openBooking(QStringLiteral("cb-6208"));
    ASSERT_TRUE(page);
    EXPECT_TRUE(showsText(page, QStringLiteral("<b>请多拍夜景</b>，谢谢")));
    tapWhenReady([&] { return formAction(page, QStringLiteral("dispute")); });
    answerTextDialog(QStringLiteral("照片少于约定数量"));
    waitFor([&] { return formAction(page, QStringLiteral("dispute")) == nullptr && showsText(page, QStringLiteral("售后处理进度")); });
    const Json disputed = bookingOnPlatform(QStringLiteral("cb-6208"), token);
    ASSERT_FALSE(disputed["disputes"].empty());
    EXPECT_EQ(disputed["disputes"][0]["reason"], "照片少于约定数量");

    // The changes of a booking open their detail page.
    page = openBooking(QStringLiteral("cb-6311"));
    ASSERT_TRUE(page);
    // Tapped where it shows once the sections are laid out around it: a button just made may still stand where
    // the click would land on the panel around it.
    QPushButton *change = nullptr;
    waitFor([&] {
        change = named(page, QStringLiteral("booking-change-open"));
        auto *scroll = page->findChild<QScrollArea *>(QStringLiteral("companion-booking-scroll"));
        if (!change || !scroll)
            return false;
        scroll->ensureWidgetVisible(change);
        QWidget *at = change->window()->childAt(change->mapTo(change->window(), change->rect().center()));
        return at == change || change->isAncestorOf(at);
    });
    tap(change);
    waitFor([&] {
        return dynamic_cast<CompanionChangeDetailPage *>(router()->currentPage()) != nullptr
            && router()->currentLocation().startsWith(QStringLiteral("/companion/bookings/cb-6311/changes/ch-63"));
    });
}

TEST_F(CompanionBookingActionsJourneyTest, CodesShownByTheBuyerAndHerContactStartAndEndTheService)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);

    // "换一位" sends the held candidate back to matching.
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6201"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("reject")); });
    waitForStatus(page, QStringLiteral("正在寻找合适的服务人员"));

    page = openBooking(QStringLiteral("cb-6204"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("start_code")); });
    const QString startCode = readCode("companion-booking-code-dialog");
    EXPECT_EQ(startCode.size(), 6) << startCode.toStdString();

    page = openBooking(QStringLiteral("cb-6206"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("end_code")); });
    const QString endCode = readCode();
    EXPECT_EQ(endCode.size(), 6) << endCode.toStdString();

    // The on-site contact reads her booking and shows its start code.
    switchTo(kSecondPhone);
    page = openBooking(QStringLiteral("cb-6205"));
    ASSERT_TRUE(page);
    EXPECT_FALSE(formAction(page, QStringLiteral("cancel")));
    tapWhenReady([&] { return barAction(page, QStringLiteral("start_code")); });
    const QString contactCode = readCode();
    EXPECT_EQ(contactCode.size(), 6) << contactCode.toStdString();

    // The staff member starts and ends with the codes.
    switchTo(kActionsStaffPhone);
    const QString token = signedInToken(kActionsStaffPhone);
    page = openBooking(QStringLiteral("cb-6204"));
    ASSERT_TRUE(page);
    ASSERT_TRUE(barAction(page, QStringLiteral("start")));
    EXPECT_EQ(barAction(page, QStringLiteral("start"))->text(), QStringLiteral("验证并开始服务"));
    screenshot(QStringLiteral("companion-booking-actions-staff"));
    tapWhenReady([&] { return barAction(page, QStringLiteral("start")); });
    answerTextDialog(startCode);
    waitForStatus(page, QStringLiteral("服务进行中"));
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6204"), token)["status"], "IN_SERVICE");
    waitFor([&] { return barAction(page, QStringLiteral("end")) != nullptr; });

    page = openBooking(QStringLiteral("cb-6206"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("end")); });
    answerTextDialog(endCode);
    waitForStatus(page, QStringLiteral("等待用户确认完成"));
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6206"), token)["status"], "AWAITING_COMPLETION");

    page = openBooking(QStringLiteral("cb-6205"));
    ASSERT_TRUE(page);
    tapWhenReady([&] { return barAction(page, QStringLiteral("start")); });
    answerTextDialog(contactCode);
    waitForStatus(page, QStringLiteral("服务进行中"));
}

TEST_F(CompanionBookingActionsJourneyTest, TheCancellationBlockKeepsHerReasonAndTheStaffMemberDecides)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    const QString token = signedInToken(kFirstPhone);

    // An early end agreed yesterday: its settlement, without the staff member's pay.
    CompanionBookingDetailPage *page = openBooking(QStringLiteral("cb-6303"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("实际服务费 ¥128.50")); });
    EXPECT_TRUE(showsText(page, QStringLiteral("未服务部分退款 ¥71.50")));
    EXPECT_TRUE(showsText(page, QStringLiteral("双方已同意取消，服务已结束")));
    EXPECT_FALSE(showsText(page, QStringLiteral("本段服务报酬 ¥102.80")));

    // What she types stays through the page's refreshes, in the one block of the booking.
    page = openBooking(QStringLiteral("cb-6302"));
    ASSERT_TRUE(page);
    waitFor([&] { return cancellationBlock(page) && cancellationBlock(page)->reasonField()->isVisible(); });
    QPointer<CompanionCancellationSection> block = cancellationBlock(page);
    testsupport::commitWithInputMethod(block->reasonField(), QStringLiteral("孩子发烧"));
    waitFor([&] { return block->reasonField()->toPlainText() == QStringLiteral("孩子发烧"); });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto *refresh = page->findChild<QToolButton *>(QStringLiteral("companion-booking-detail-refresh"));
        ASSERT_TRUE(refresh);
        tap(refresh);
        waitFor([&] { return page->state()->state().booking.isLoading(); });
        waitFor([&] {
            return !page->state()->state().booking.isLoading() && cancellationBlock(page) && cancellationBlock(page)->reasonField()->isVisible();
        });
        EXPECT_EQ(cancellationBlock(page), block.data());
        EXPECT_EQ(block->reasonField()->toPlainText(), QStringLiteral("孩子发烧"));
    }
    testsupport::commitWithInputMethod(block->reasonField(), QStringLiteral("，想提前回酒店"));
    screenshot(QStringLiteral("companion-booking-cancellation-form"), scrolledToBlock(page, QStringLiteral("cancellations-cb-6302")));
    tapWhenReady([&] { return block ? block->requestButton() : nullptr; });
    waitFor([&] { return showsText(page, QStringLiteral("等待接单人员处理，服务继续")); });
    EXPECT_FALSE(block->reasonField()->isVisible());
    const Json asked = cancellationsOnPlatform(QStringLiteral("cb-6302"), token);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1]["status"], "pending");
    EXPECT_EQ(asked[1]["reason"], "孩子发烧，想提前回酒店");

    // A rejected reason with markup reads as written; the buyer decides nothing.
    page = openBooking(QStringLiteral("cb-6301"));
    ASSERT_TRUE(page);
    waitFor([&] { return showsText(page, QStringLiteral("<b>临时</b>有事，想提前结束")); });
    EXPECT_FALSE(decisionButton(page, QStringLiteral("accept"), QStringLiteral("cc-6302")));

    // The staff member rejects her new request and accepts the older one, which ends that service.
    switchTo(kActionsStaffPhone);
    page = openBooking(QStringLiteral("cb-6302"));
    ASSERT_TRUE(page);
    const QString fresh = QString::fromStdString(asked[1]["id"].get<std::string>());
    tapWhenReady([&] { return decisionButton(page, QStringLiteral("reject"), fresh); });
    answerAlert(QStringLiteral("companion-cancellation-confirm"), QStringLiteral("确认拒绝"));
    waitFor([&] { return decisionButton(page, QStringLiteral("reject"), fresh) == nullptr && showsText(page, QStringLiteral("接单人员未同意取消，服务继续")); });
    EXPECT_EQ(statusTitle(page), QStringLiteral("服务进行中"));

    page = openBooking(QStringLiteral("cb-6301"));
    ASSERT_TRUE(page);
    waitFor([&] { return decisionButton(page, QStringLiteral("accept"), QStringLiteral("cc-6302")) != nullptr; });
    screenshot(QStringLiteral("companion-booking-cancellation-staff"), scrolledToBlock(page, QStringLiteral("cancellations-cb-6301")));
    tapWhenReady([&] { return decisionButton(page, QStringLiteral("accept"), QStringLiteral("cc-6302")); });
    answerAlert(QStringLiteral("companion-cancellation-confirm"), QStringLiteral("同意并结束服务"));
    waitForStatus(page, QStringLiteral("订单已取消"));
    waitFor([&] { return showsText(page, QStringLiteral("双方已同意取消，服务已结束")); });
    bool paid = false;
    for (QLabel *label : page->findChildren<QLabel *>())
        paid = paid || (label->isVisible() && label->text().startsWith(QStringLiteral("本段服务报酬 ¥")));
    EXPECT_TRUE(paid);
    EXPECT_EQ(bookingOnPlatform(QStringLiteral("cb-6301"), signedInToken(kActionsStaffPhone))["status"], "CANCELLED");
}

} // namespace
} // namespace e2e
