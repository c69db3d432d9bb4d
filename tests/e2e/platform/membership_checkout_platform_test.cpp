// The membership checkout against the local platform: opened with a cycle, it is display-only on this desktop
// (cycles, display prices, the iOS notice and help, no agreement box and no purchase button), the route's cycle is
// applied after the first refresh, and a card the user chooses survives later refreshes. Built for the web, the
// center re-reads the price before it opens the checkout, and the checkout's agreement holds only for the plan and
// price it was given for; "确认购买" points to the iOS app.

#include "e2e/platform/membership_screens_journey.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/membership/membership_navigation_row.h"
#include "components/membership/membership_purchase_scaffold.h"
#include "pages/membership/membership_center_page.h"
#include "pages/membership/membership_checkout_page.h"
#include "pages/membership/membership_module_gate.h"
#include "viewmodels/membership/membership_checkout_state.h"
#include "viewmodels/membership/membership_purchase_controller.h"
#include "viewmodels/membership/membership_purchase_controller_providers.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

namespace {

using namespace e2e;

class MembershipCheckoutJourneyTest : public MembershipScreensJourneyTest {
protected:
    // Signs in, opens the location and gives the checkout page once it shows, or null.
    MembershipCheckoutPage *openCheckout(const QString &location)
    {
        start();
        signInToHome(kFirstPhone, kSamplePassword);
        fireAndForget(router()->push(location));
        MembershipCheckoutPage *page = nullptr;
        waitFor([&] {
            QWidget *current = router()->currentPage();
            page = current ? current->findChild<MembershipCheckoutPage *>() : nullptr;
            return page != nullptr;
        });
        return page;
    }
};

QStringList checkoutCardTexts(const MembershipCheckoutPage *page)
{
    QStringList texts;
    for (const QPushButton *card : page->cycleCards())
        texts.append(card->text());
    return texts;
}

bool checkoutShowsText(const MembershipCheckoutPage *page, const QString &text)
{
    for (const QLabel *label : page->findChildren<QLabel *>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

TEST_F(MembershipCheckoutJourneyTest, TheDesktopCheckoutIsDisplayOnlyAndKeepsTheChosenCycle)
{
    MembershipCheckoutPage *page = openCheckout(QStringLiteral("/membership/purchase?cycle=year"));
    ASSERT_NE(page, nullptr);
    const QStringList cards { QStringLiteral("1 个自然月\nCNY 18.00"), QStringLiteral("3 个自然月\nCNY 48.00"),
        QStringLiteral("12 个自然月\nCNY 168.00") };
    waitFor([&] { return checkoutCardTexts(page) == cards; });
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("会员周期与说明"));
    EXPECT_TRUE(checkoutShowsText(page, QStringLiteral("会员购买仅支持 iOS")));
    EXPECT_TRUE(checkoutShowsText(page, QStringLiteral("当前平台仅支持查看会员信息，会员购买仅支持 iOS 客户端。")));
    EXPECT_TRUE(page->findChildren<QCheckBox *>().isEmpty()) << "no agreement box";
    for (const QPushButton *button : page->findChildren<QPushButton *>())
        EXPECT_NE(button->text(), QStringLiteral("确认订阅")) << "no purchase button";

    // The route's cycle is applied once the first refresh completed.
    waitFor([&] { return page->state().controller()->context().selectedCycle == QStringLiteral("membership_year"); });
    waitFor([&] { return page->cycleCards().size() == 3 && page->cycleCards()[2]->isChecked(); });
    screenshot(QStringLiteral("membership-checkout"));

    // A card the user chooses stays chosen over later refreshes.
    click(page->cycleCards()[0]);
    waitFor([&] { return page->state().controller()->context().selectedCycle == QStringLiteral("membership_month"); });
    page->scaffold()->refreshButton()->click();
    waitFor([&] { return !page->scaffold()->isRefreshing(); });
    waitFor([&] { return !page->state().controller()->context().refreshing; });
    EXPECT_EQ(page->state().controller()->context().selectedCycle, QStringLiteral("membership_month"));
    waitFor([&] { return page->cycleCards().size() == 3 && page->cycleCards()[0]->isChecked(); });

    // Help leads on; back returns to the checkout.
    MembershipNavigationRow *help = nullptr;
    for (MembershipNavigationRow *row : page->rows()) {
        if (row->title() == QStringLiteral("购买帮助"))
            help = row;
    }
    ASSERT_NE(help, nullptr);
    help->activate();
    waitFor([&] { return router()->currentLocation() == QStringLiteral("/membership/help"); });
}

QStringList checkoutDialogLabels(const NuvoAlertDialog *dialog);

// The shown alert dialog, or null.
NuvoAlertDialog *shownCheckoutDialog(QWidget *window)
{
    for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QStringList checkoutDialogLabels(const NuvoAlertDialog *dialog)
{
    QStringList texts;
    for (const QLabel *label : dialog->findChildren<QLabel *>()) {
        if (!label->text().isEmpty())
            texts.append(label->text());
    }
    return texts;
}

class MembershipWebCheckoutJourneyTest : public MembershipCheckoutJourneyTest {
protected:
    void SetUp() override
    {
        MembershipCheckoutJourneyTest::SetUp();
        appOverrides.push_back(membershipPlatformProvider.overrideWithValue(MembershipPlatform::web));
    }

    [[nodiscard]] MembershipCenterPage *shownCenter() const
    {
        auto *gate = qobject_cast<MembershipModuleGate *>(router()->currentPage());
        return gate ? qobject_cast<MembershipCenterPage *>(gate->child()) : nullptr;
    }

    [[nodiscard]] MembershipCheckoutPage *shownCheckout() const
    {
        QWidget *current = router()->currentPage();
        return current ? current->findChild<MembershipCheckoutPage *>() : nullptr;
    }

    // Taps the button once the page drew it: a page that redraws replaces its buttons, and a new one takes taps
    // only once it is shown and laid out.
    void press(const std::function<QAbstractButton *()> &find, int line = __builtin_LINE())
    {
        waitFor([&] {
            QAbstractButton *button = find();
            return button && button->isVisible() && button->isEnabled() && !button->size().isEmpty();
        }, line);
        if (QAbstractButton *button = find(); qobject_cast<QCheckBox *>(button))
            button->click(); // its text, not its middle, takes the tap
        else
            click(button);
    }

    // Waits for the dialog with the text, answers it with its one button and waits until it is gone; shot names
    // the screenshot taken while it shows.
    void answerDialog(const QString &title, const QString &text, const QString &shot = {}, int line = __builtin_LINE())
    {
        SCOPED_TRACE(testing::Message() << "dialog at line " << line);
        QPointer<NuvoAlertDialog> dialog;
        waitFor([&] { return (dialog = shownCheckoutDialog(window.get())) != nullptr; }, line);
        ASSERT_TRUE(dialog);
        // The message label holds the text as markup of the dialog's own.
        const QString labels = checkoutDialogLabels(dialog).join(u'|');
        EXPECT_TRUE(labels.contains(title) && labels.contains(text)) << labels.toStdString();
        if (!shot.isEmpty())
            screenshot(shot);
        QPushButton *understood = nullptr;
        for (QWidget *action : dialog->actions()) {
            if (auto *button = qobject_cast<QPushButton *>(action); button && button->text() == QStringLiteral("我知道了"))
                understood = button;
        }
        ASSERT_NE(understood, nullptr);
        understood->click();
        waitFor([&] { return !dialog || !dialog->isVisible(); }, line);
    }
};

TEST_F(MembershipWebCheckoutJourneyTest, TheAgreementHoldsOnlyForThePlanAndPriceItWasGivenFor)
{
    start();
    signInToHome(kFirstPhone, kSamplePassword);
    fireAndForget(router()->push(QStringLiteral("/membership")));
    waitFor([&] { return shownCenter() && shownCenter()->checkoutButton() && shownCenter()->checkoutButton()->isEnabled(); });

    // The month price changes on the server after the center read it: the re-check stops the opening.
    changeOnTheServer("UPDATE membership_display_plans SET minor_units = 1900 WHERE code = 'membership_month'");
    press([&] { return shownCenter() ? shownCenter()->checkoutButton() : nullptr; });
    answerDialog(QStringLiteral("暂时无法购买"), QStringLiteral("会员价格已更新，请核对最新价格后重新继续"));
    EXPECT_EQ(shownCheckout(), nullptr) << "no checkout page";
    ASSERT_NE(shownCenter(), nullptr);
    waitFor([&] {
        return shownCenter() && !shownCenter()->planButtons().isEmpty()
            && shownCenter()->planButtons()[0]->text().endsWith(QStringLiteral("CNY 19.00"));
    });

    // With the price the center now shows, the checkout opens.
    press([&] { return shownCenter() ? shownCenter()->checkoutButton() : nullptr; });
    waitFor([&] { return shownCheckout() != nullptr; });
    MembershipCheckoutPage *page = shownCheckout();
    EXPECT_EQ(page->scaffold()->appBar()->title(), QStringLiteral("会员周期与说明"));
    waitFor([&] { return page->agreementBox() && page->agreementBox()->isEnabled(); });
    waitFor([&] { return checkoutCardTexts(page).size() == 3 && checkoutCardTexts(page)[0].endsWith(QStringLiteral("CNY 19.00")); });
    ASSERT_NE(page->webConfirmButton(), nullptr);
    EXPECT_EQ(page->webConfirmButton()->text(), QStringLiteral("确认购买"));
    EXPECT_EQ(page->mainButton(), nullptr) << "no purchase button";
    EXPECT_TRUE(checkoutShowsText(page, QStringLiteral("会员购买仅支持 iOS")));

    // Unticked, "确认购买" asks to read the terms first.
    press([&] { return page->webConfirmButton(); });
    answerDialog(QStringLiteral("请先阅读协议"), QStringLiteral("请先阅读并勾选同意会员协议、购买说明与隐私政策，再继续。"));

    press([&] { return page->agreementBox(); });
    waitFor([&] { return page->agreementBox() && page->agreementBox()->isChecked() && page->state().state().agreementChecked; });
    JourneyShot atEnd;
    atEnd.arrange = [page] {
        QScrollBar *bar = page->scaffold()->scrollArea()->verticalScrollBar();
        bar->setValue(bar->maximum());
    };
    screenshot(QStringLiteral("membership-checkout-web-agreed"), atEnd);
    press([&] { return page->webConfirmButton(); });
    answerDialog(QStringLiteral("请使用 iOS App 购买"),
        QStringLiteral("当前浏览器可查看会员周期、价格和协议。实际购买请前往原生 iOS App，并在 App 内核对价格及协议后确认支付。"),
        QStringLiteral("membership-checkout-web-ios-dialog"));

    // Another plan withdraws the agreement.
    press([&] { return page->cycleCards().size() == 3 ? page->cycleCards()[1] : nullptr; });
    waitFor([&] { return page->state().controller()->context().selectedCycle == QStringLiteral("membership_quarter"); });
    waitFor([&] { return page->agreementBox() && !page->agreementBox()->isChecked(); });
    EXPECT_FALSE(page->state().state().agreementChecked);
    press([&] { return page->webConfirmButton(); });
    answerDialog(QStringLiteral("请先阅读协议"), QStringLiteral("请先阅读并勾选同意会员协议、购买说明与隐私政策，再继续。"));

    // So does a new price of the chosen plan, read by a refresh.
    press([&] { return page->agreementBox(); });
    waitFor([&] { return page->state().state().agreementChecked; });
    changeOnTheServer("UPDATE membership_display_plans SET minor_units = 4900 WHERE code = 'membership_quarter'");
    press([&] { return page->scaffold()->refreshButton(); });
    waitFor([&] { return checkoutCardTexts(page).size() == 3 && checkoutCardTexts(page)[1].endsWith(QStringLiteral("CNY 49.00")); });
    waitFor([&] { return page->agreementBox() && !page->agreementBox()->isChecked(); });
    EXPECT_FALSE(page->state().state().agreementChecked);
    screenshot(QStringLiteral("membership-checkout-web"));
}

TEST_F(MembershipCheckoutJourneyTest, AnUnknownCycleKeepsTheDefaultPlan)
{
    MembershipCheckoutPage *page = openCheckout(QStringLiteral("/membership/purchase?cycle=weekly"));
    ASSERT_NE(page, nullptr);
    waitFor([&] { return checkoutCardTexts(page).size() == 3 && !checkoutCardTexts(page)[0].endsWith(QStringLiteral("价格暂不可用")); });
    waitFor([&] { return !page->state().controller()->context().refreshing && !page->state().state().pageRefreshing; });
    EXPECT_EQ(page->state().controller()->context().selectedCycle, QStringLiteral("membership_month"));
}

} // namespace
