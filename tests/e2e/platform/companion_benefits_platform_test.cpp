// The companion benefits page in the real app against the local platform: every tab of 13800000001 through the
// router, the mall item whose name holds markup shown as text, a redemption with its notice, the mall's points
// header scrolling away, the withdrawal page and the payout accounts; then the writes of the tabs: cancelling a
// redemption, choosing a campaign on its sheet, binding an inviter's code, and a withdrawal to a chosen account.
#include "e2e/platform/companion_journey.h"

#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/nuvo_nested_scroll_area.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_async_view.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_scaffold.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "platform/storage/preferences_store.h"
#include "api/client/failure_text.h"
#include "stores/companion/companion_preferences.h"
#include "routes/app_router.h"
#include "routes/router_providers.h"
#include "main/app_provider_scope.h"
#include "pages/companion/companion_benefits_page.h"
#include "providers/provider_container.h"
#include "pages/companion/companion_withdrawal_page.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_benefits_state.h"
#include "viewmodels/companion/companion_withdrawal_state.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QUuid>
#include <QPushButton>
#include <QTest>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Both tests sign in with this account and lean on its sample data, such as the coupon cc-9001,
// the campaigns ic-1 and ic-2 and the payout accounts rc-101 to rc-103.
const QString kBenefitsPhone = QStringLiteral("13800000001");

// The helpers look their widgets up at each call and accept only visible ones where a hidden
// namesake could linger, so a test can use them as wait conditions while pages and dialogs come
// and go.
class CompanionBenefitsJourneyTest : public CompanionJourneyTest {
protected:
    CompanionBenefitsJourneyTest()
    {
        // One narrow and one wide layout. The picture of the invite share dialog passes its own
        // list of sizes instead.
        shotSizes = { QSize(440, 844), QSize(1440, 900) };
    }

    // The journey's wait, naming the line of the condition that was never reached.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        // The default argument is evaluated where waitFor is called, so the number is that of the
        // waiting statement. Waits inside waitForToastGone, waitForPage and waitForList therefore
        // name the helper's line, not the test's. ADD_FAILURE only records the failure; the
        // rethrow is what stops the test, since the next statements use what the condition was to
        // provide.
        try {
            PlatformJourneyTest::waitFor(condition);
        } catch (...) {
            ADD_FAILURE() << "condition of line " << line << " not reached";
            throw;
        }
    }

    // The first visible button of that name whose text reads so and that can be pressed.
    static QPushButton *enabledButton(QWidget *root, const QString &key, const QString &text)
    {
        // Several rows carry a button of the same object name, and its text tells what it offers,
        // so the name alone is not enough. The root is used unchecked and must not be null.
        for (QPushButton *candidate : root->findChildren<QPushButton *>(key)) {
            if (candidate->isVisible() && candidate->isEnabled() && candidate->text() == text)
                return candidate;
        }
        // Null means "not yet", which lets a wait poll this function; the result has to be checked
        // or waited for before it is tapped.
        return nullptr;
    }

    // Sends one wheel turn straight to the viewport. An angle of 120 is one notch of a usual mouse
    // wheel; a negative angle scrolls down, a positive one up.
    static void turnWheel(QWidget *viewport, int angle)
    {
        const QPointF at = QRectF(viewport->rect()).center();
        // The pixel delta is left empty, so only the angle tells how far to scroll.
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
            Qt::NoScrollPhase, false);
        // sendEvent delivers before it returns, which is why the event may live on the stack.
        QApplication::sendEvent(viewport, &wheel);
    }

    // Gives the message of the first visible toast, or an empty string when none shows. Hidden
    // toasts that still exist are passed over.
    [[nodiscard]] QString toastText() const
    {
        for (NuvoToastMessage *toast : window->findChildren<NuvoToastMessage *>()) {
            if (toast->isVisible())
                return toast->message();
        }
        return {};
    }

    // Needed between two writes: a toast left from the first would satisfy the wait for the
    // second, as both may read kSubmitted.
    void waitForToastGone()
    {
        waitFor([&] { return toastText().isEmpty(); });
    }

    // For pages the app opens itself after a tap, where openPage is not used. If the current page
    // is already a P the wait ends at once and returns that one, so the caller must be coming from
    // a page of another type.
    template<typename P> P *waitForPage()
    {
        waitFor([&] { return dynamic_cast<P *>(router()->currentPage()) != nullptr; });
        return dynamic_cast<P *>(router()->currentPage());
    }

    // Waits for at least one row, so it suits only lists the sample data fills; an empty list
    // never meets the condition. The list is asked for again at each poll because it may not exist
    // at first.
    void waitForList(CompanionBenefitsPage *page, const QString &path)
    {
        waitFor([&] {
            NuvoPagedListBase *list = page->listOf(path);
            return list && list->store().count() > 0;
        });
    }
};

// The hairline of a payout account's card shows beside its row, in either mode.
void expectRecipientCardBorder(QWidget *page, const QString &id)
{
    // The row's parent is the panel that draws the card, so the panel's outermost pixels are where
    // the hairline has to be.
    auto *row = page->findChild<MineSettingRow *>(QStringLiteral("companion-recipient:") + id);
    // An ASSERT returns only from the function it stands in: the failure is recorded, but the
    // calling test goes on.
    ASSERT_TRUE(row);
    QWidget *panel = row->parentWidget();
    const QImage image = panel->grab().toImage();
    const QColor border = CompanionStyle::standard().surfaceBorder;
    // Half the height keeps the sample clear of the corners. The position comes from the image's
    // own size, not the widget's, so it also holds on a screen with a scale factor.
    const QColor left = image.pixelColor(0, image.height() / 2);
    const QColor right = image.pixelColor(image.width() - 1, image.height() / 2);
    for (const QColor &edge : { left, right }) {
        // The differences of the three channels are added and must stay under 40. A border of 230,
        // 230, 230 against an edge of 240, 240, 240 gives 30 and passes; an edge of 245, 245, 245
        // gives 45 and fails.
        EXPECT_LT(std::abs(edge.red() - border.red()) + std::abs(edge.green() - border.green())
                + std::abs(edge.blue() - border.blue()),
            40)
            << edge.name().toStdString() << " for " << border.name().toStdString();
    }
}

// A payout account's row shows the account icon before its title.
void expectAccountIcon(QWidget *page, const QString &rowName)
{
    // Takes the whole object name, unlike expectRecipientCardBorder, which adds the prefix to an
    // id; the income tab and the withdrawal page name their rows differently.
    auto *row = page->findChild<MineSettingRow *>(rowName);
    ASSERT_TRUE(row) << rowName.toStdString();
    // The leading widget is optional, so it is checked before it is asked whether it shows. That
    // answer also needs the page itself to be on screen.
    ASSERT_TRUE(row->options().leading) << rowName.toStdString();
    EXPECT_TRUE(row->options().leading->isVisible());
}

// The redemption is the one write confirmed here. It comes before the tour of the tabs, and its
// toast must be gone before their pictures are taken.
TEST_F(CompanionBenefitsJourneyTest, EveryTabRedemptionWithdrawalAndPayoutAccounts)
{
    start();
    signInToHome(kBenefitsPhone, kSamplePassword);

    auto *mall = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits"));
    ASSERT_TRUE(mall);
    // Without a tab in the address the page opens on the mall.
    EXPECT_EQ(mall->state()->state().title, QStringLiteral("积分商城"));
    waitForList(mall, QStringLiteral("/mall/items"));
    waitFor([&] { return showsText(mall, QStringLiteral("<b>限量</b>周边")); });
    // A QLabel left at its default format guesses whether its text is markup and would draw this
    // name in bold without its tags. The format must therefore be plain on each label that holds
    // the name.
    for (QLabel *label : mall->findChildren<QLabel *>()) {
        if (label->text().contains(QStringLiteral("限量")))
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }
    screenshot(QStringLiteral("companion-benefits-mall"));

    // "兑换" is a pill: its corners show what lies behind it, not its green.
    {
        QPushButton *pill = enabledButton(mall, QStringLiteral("companion-mall-redeem"), QStringLiteral("兑换"));
        ASSERT_TRUE(pill);
        // Grabbed through its parent: a button's own grab fills its box with its background first.
        QWidget *behind = pill->parentWidget();
        // The pill's rectangle is mapped into its parent, so the picture holds the pill together
        // with whatever the parent paints behind its corners.
        const QImage image = behind->grab(QRect(pill->mapTo(behind, QPoint()), pill->size())).toImage();
        // The middle of the top edge, two pixels down, lies within the pill's fill and above its
        // text, while the pixel at 1, 1 lies outside the rounded corner.
        const QColor inside = image.pixelColor(image.width() / 2, 2);
        const QColor corner = image.pixelColor(1, 1);
        // A square button would have the same colour at both points and give 0. A fill of red 20
        // and green 160 on white gives 235 + 95 = 330, well over 60.
        EXPECT_GT(std::abs(inside.green() - corner.green()) + std::abs(inside.red() - corner.red()), 60)
            << "inside " << inside.name().toStdString() << " corner " << corner.name().toStdString();
    }

    // The points header scrolls away with the list, before the list itself moves; it comes back the same way.
    {
        // A window short enough that the mall's list outgrows it.
        const QSize had = window->size();
        window->resize(440, 600);
        // The resize lays the page out again, so the positions below may be read only after it has
        // settled.
        testsupport::runUntilSettled(20s);
        auto *hero = mall->findChild<QWidget *>(QStringLiteral("companion-points-hero"));
        ASSERT_TRUE(hero);
        NuvoPagedListBase *items = mall->listOf(QStringLiteral("/mall/items"));
        ASSERT_TRUE(items && items->scrollArea());
        QScrollArea *list = items->scrollArea();
        // Both tops are measured in the page's coordinates, so they change as the outer area
        // scrolls but not when the list scrolls its own rows.
        const int heroTop = hero->mapTo(mall, QPoint()).y();
        const int listTop = list->mapTo(mall, QPoint()).y();
        turnWheel(list->viewport(), -120);
        waitFor([&] { return hero->mapTo(mall, QPoint()).y() < heroTop; });
        // The header has moved and the list has not: the outer area takes the wheel first.
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        // Turns until the list has risen by the header's height. With a header of 180 and a list
        // top of 240 it stops once the top is at 60 or less. The limit of 40 ends the loop if the
        // header is stuck, and the checks after it then report that.
        for (int turn = 0; turn < 40 && list->mapTo(mall, QPoint()).y() > listTop - hero->height(); ++turn)
            turnWheel(list->viewport(), -120);
        EXPECT_LE(hero->mapTo(mall, QPoint()).y() + hero->height(), list->mapTo(mall, QPoint()).y());
        EXPECT_LE(list->mapTo(mall, QPoint()).y(), listTop - hero->height());
        // With the header gone the list scrolls; turning back brings the list to its top first.
        ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
        for (int turn = 0; turn < 40 && list->verticalScrollBar()->value() == 0; ++turn)
            turnWheel(list->viewport(), -120);
        EXPECT_GT(list->verticalScrollBar()->value(), 0);
        // While the list scrolls, the outer area must stay at its end, with the header fully away.
        EXPECT_EQ(mall->mall()->headerOffset(), mall->mall()->verticalScrollBar()->maximum());
        // The limit is twice as high because these turns undo two movements, first the list's and
        // then the header's.
        for (int turn = 0; turn < 80 && hero->mapTo(mall, QPoint()).y() < heroTop; ++turn)
            turnWheel(list->viewport(), 120);
        EXPECT_EQ(list->verticalScrollBar()->value(), 0);
        // The header must be back at exactly its first position, with no remainder left from the
        // turns.
        EXPECT_EQ(hero->mapTo(mall, QPoint()).y(), heroTop);
        window->resize(had);
        testsupport::runUntilSettled(20s);
    }

    // A redemption: the first item that can be redeemed, confirmed, and the notice.
    QPushButton *redeem = nullptr;
    // Items that cannot be redeemed now are passed over, be their button hidden, disabled or
    // labelled otherwise.
    for (QPushButton *candidate : mall->findChildren<QPushButton *>(QStringLiteral("companion-mall-redeem"))) {
        if (candidate->isVisible() && candidate->isEnabled() && candidate->text() == QStringLiteral("兑换")) {
            redeem = candidate;
            break;
        }
    }
    tap(redeem);
    NuvoAlertDialog *dialog = nullptr;
    // The dialog is created in answer to the tap, so it is looked up at each poll and must also be
    // visible.
    waitFor([&] {
        dialog = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-redeem-dialog"));
        return dialog && dialog->isVisible();
    });
    tap(button(dialog, QStringLiteral("确认兑换")));
    // The view model's notice is awaited before the toast, which tells a failed command from a
    // notice that was not displayed.
    waitFor([&] { return mall->state()->state().notice == CompanionBenefitsState::kSubmitted; });
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return toast && toast->isVisible();
    });
    // The banner carries refusals, as the second binding in the other test shows, so it must stay
    // down after a success.
    EXPECT_FALSE(mall->scaffold()->bannerShown());
    // The notice goes after its four seconds; the pictures below are taken without it.
    waitFor([&] {
        // A toast that was deleted and one that is merely hidden both count as gone.
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return !toast || !toast->isVisible();
    });

    // A null path marks the invite tab, which has no list to wait for; its current campaign is
    // awaited instead. The last row holds a tab name the page does not know, which must fall back
    // to the mall.
    const struct {
        const char *tab;
        const char16_t *title;
        const char *path;
    } tabs[] = {
        { "points", u"我的积分", "/benefits/ledger?asset=points" },
        { "coupons", u"我的优惠券", "/coupons" },
        { "invite", u"邀请有礼", nullptr },
        { "records", u"邀请与奖励记录", "/invitations" },
        { "income", u"收入与提现", "/withdrawals" },
        { "unknown", u"积分商城", "/mall/items" },
    };
    for (const auto &row : tabs) {
        SCOPED_TRACE(row.tab);
        auto *page = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits?tab=") + QLatin1String(row.tab));
        ASSERT_TRUE(page);
        EXPECT_EQ(page->state()->state().title, QString::fromUtf16(row.title));
        if (row.path)
            waitForList(page, QString::fromLatin1(row.path));
        else
            waitFor([&] { return page->state()->currentCampaign().has_value(); });
        // A value can be present while a reload is still running, so both conditions are needed
        // for a settled picture.
        waitFor([&] { return page->state()->state().account.hasValue() && !page->state()->state().account.isLoading(); });
        screenshot(QStringLiteral("companion-benefits-") + QLatin1String(row.tab));
        if (QLatin1String(row.tab) == QLatin1String("income"))
            expectAccountIcon(page, QStringLiteral("companion-income-recipients"));
        if (QLatin1String(row.tab) != QLatin1String("invite"))
            continue;
        // A code of the current campaign and its share dialog; this desktop offers no WeChat message.
        waitFor([&] { return button(page, QStringLiteral("分享邀请")) && button(page, QStringLiteral("分享邀请"))->isEnabled(); });
        tap(button(page, QStringLiteral("分享邀请")));
        NuvoAlertDialog *share = nullptr;
        waitFor([&] {
            share = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-invite-dialog"));
            return share && share->isVisible();
        });
        EXPECT_TRUE(button(share, QStringLiteral("复制邀请码")));
        EXPECT_TRUE(button(share, QStringLiteral("复制邀请链接")));
        EXPECT_FALSE(button(share, QStringLiteral("发送给微信好友")));
        screenshot(QStringLiteral("companion-invite-share"), { .sizes = { QSize(440, 844) } });
        tap(button(share, QStringLiteral("关闭")));
        // The share dialog has to be gone before the loop opens the next tab.
        waitFor([&] {
            NuvoAlertDialog *open = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-invite-dialog"));
            return !open || !open->isVisible();
        });
    }

    auto *withdrawal = openPage<CompanionWithdrawalPage>(QStringLiteral("/companion/benefits/withdrawal"));
    ASSERT_TRUE(withdrawal);
    waitFor([&] { return withdrawal->state()->state().account.hasValue() && !withdrawal->state()->state().account.isLoading(); });
    // The maximum is taken from the account, so it can be filled in only after the wait above. The
    // state is called directly here, without a tap on the page.
    withdrawal->state()->fillMaximum();
    EXPECT_EQ(withdrawal->state()->state().amount, QStringLiteral("1200.00"));
    expectAccountIcon(withdrawal, QStringLiteral("withdrawal-recipient"));
    screenshot(QStringLiteral("companion-withdrawal"));

    auto *recipients = openPage<CompanionRecipientsPage>(QStringLiteral("/companion/benefits/recipients"));
    ASSERT_TRUE(recipients);
    waitFor([&] { return recipients->findChild<MineSettingRow *>(QStringLiteral("companion-recipient:rc-101")); });
    expectRecipientCardBorder(recipients, QStringLiteral("rc-101"));
    expectAccountIcon(recipients, QStringLiteral("companion-recipient:rc-101"));
    auto *help = recipients->findChild<QPushButton *>(QStringLiteral("companion-recipients-help"));
    ASSERT_TRUE(help);
    EXPECT_FALSE(help->icon().isNull());
    screenshot(QStringLiteral("companion-recipients"));
}

// All steps run in one session, and later ones build on earlier ones. Where two steps would show
// the same message or the same kind of dialog, the test waits for the first to vanish.
TEST_F(CompanionBenefitsJourneyTest, CancelCampaignBindingAndWithdrawalToAChosenAccount)
{
    start();
    signInToHome(kBenefitsPhone, kSamplePassword);

    // Cancelling the redemption of an unused coupon: asked first, then the coupon reads "已撤销".
    auto *coupons = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits?tab=coupons"));
    ASSERT_TRUE(coupons);
    waitForList(coupons, QStringLiteral("/coupons"));
    // Looked up anew at each use, so the coupon is still found if its row is rebuilt after the
    // cancellation.
    auto couponBox = [&] { return coupons->findChild<QWidget *>(QStringLiteral("companion-coupon:cc-9001")); };
    waitFor([&] { return couponBox() && enabledButton(couponBox(), QStringLiteral("companion-coupon-cancel"), QStringLiteral("撤销未使用兑换")); });
    tap(enabledButton(couponBox(), QStringLiteral("companion-coupon-cancel"), QStringLiteral("撤销未使用兑换")));
    NuvoAlertDialog *cancel = nullptr;
    waitFor([&] {
        cancel = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-cancel-redemption-dialog"));
        return cancel && cancel->isVisible();
    });
    auto *message = cancel->findChild<QLabel *>(QStringLiteral("nuvo-alert-message"));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->text().contains(QStringLiteral("仅未使用且符合规则的服务券可撤销。处理成功后，300积分按规则退回。")));
    tap(button(cancel, QStringLiteral("确认撤销")));
    // The toast is awaited before the status label because it shows for a few seconds only and
    // could be missed in the other order.
    waitFor([&] { return toastText() == CompanionBenefitsState::kSubmitted; });
    waitFor([&] {
        auto *status = couponBox() ? couponBox()->findChild<QLabel *>(QStringLiteral("companion-coupon-status")) : nullptr;
        return status && status->text() == QStringLiteral("已撤销");
    });
    EXPECT_FALSE(coupons->scaffold()->bannerShown());
    EXPECT_FALSE(button(couponBox(), QStringLiteral("撤销未使用兑换")));
    // The first binding below answers with the same message as this cancellation.
    waitForToastGone();

    // The campaign picker is a sheet of at most 70% of the window, closed by its icon or by a choice.
    auto *invite = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits?tab=invite"));
    ASSERT_TRUE(invite);
    waitFor([&] { return invite->state()->currentCampaign().has_value(); });
    // With nothing chosen yet the page falls back to a campaign of its own: currentCampaign is
    // ic-1 while selectedCampaign stays empty, as checked after the sheet is closed.
    EXPECT_EQ(invite->state()->currentCampaign()->id, QStringLiteral("ic-1"));
    // Returns only when the sheet is visible and lists both campaigns, so callers may use the
    // second entry without checking.
    auto openSheet = [&] {
        auto *change = invite->findChild<QPushButton *>(QStringLiteral("companion-invite-switch"));
        EXPECT_TRUE(change && change->text() == QStringLiteral("新用户邀请 · 冬季活动 · 切换活动"));
        NuvoBottomSheet *sheet = nullptr;
        // The modal guard lets one sheet open per half second: the tap is repeated until it opens.
        waitFor([&] {
            // The variable remembers the last poll. A sheet that was open then is not tapped for
            // again, even if its campaigns are still loading; only when none was visible is the
            // button pressed once more.
            if (!sheet)
                tap(change);
            sheet = nullptr;
            for (NuvoBottomSheet *open : window->findChildren<NuvoBottomSheet *>(QStringLiteral("companion-campaign-picker"))) {
                if (open->isVisible())
                    sheet = open;
            }
            return sheet
                && sheet->findChildren<QPushButton *>(QStringLiteral("companion-campaign-pick")).size() == 2;
        });
        return sheet;
    };
    NuvoBottomSheet *sheet = openSheet();
    // The product is cut to a whole number and one pixel is allowed for rounding: a window 844
    // high gives 590.8, then 590, so up to 591 passes.
    EXPECT_LE(sheet->sheet()->height(), int(window->height() * 0.7) + 1);
    // QRect's bottom is the last row inside it, so a panel flush with the lower edge of an 844
    // high overlay ends at 843.
    EXPECT_EQ(sheet->sheet()->geometry().bottom(), sheet->height() - 1);
    auto *close = sheet->findChild<QToolButton *>(QStringLiteral("companion-campaign-close"));
    ASSERT_TRUE(close);
    EXPECT_EQ(close->accessibleName(), QStringLiteral("关闭活动选择"));
    EXPECT_TRUE(showsText(sheet, QStringLiteral("选择邀请活动")));
    screenshot(QStringLiteral("companion-campaign-sheet"));
    sheet = window->findChild<NuvoBottomSheet *>(QStringLiteral("companion-campaign-picker"));
    ASSERT_TRUE(sheet);
    // The guarded pointer turns null when the sheet is deleted, so the wait can ask about it after
    // it has gone.
    QPointer<NuvoBottomSheet> closing(sheet);
    tap(sheet->findChild<QToolButton *>(QStringLiteral("companion-campaign-close")));
    waitFor([&] { return !closing || !closing->isVisible(); });
    // Closing by the icon must not count as a choice.
    EXPECT_FALSE(invite->state()->state().selectedCampaign.has_value());
    sheet = openSheet();
    tap(sheet->findChildren<QPushButton *>(QStringLiteral("companion-campaign-pick")).at(1));
    waitFor([&] { return invite->state()->state().selectedCampaign.has_value(); });
    EXPECT_EQ(invite->state()->currentCampaign()->id, QStringLiteral("ic-2"));
    waitFor([&] { return showsText(invite, QStringLiteral("每位有效新用户奖励 ¥50.00")); });

    // Binding the inviter's code sends this installation's id and first-open time; the service takes it for
    // review, and a second binding of the same user is refused with the service's words in the banner.
    const std::shared_ptr<PreferencesStore> preferences = container().read(companionPreferencesProvider);
    // Enters a code and returns once the dialog has closed, leaving the outcome to the caller,
    // since one call is to succeed and the other to be refused. The ASSERT inside leaves only the
    // lambda, not the test.
    const auto bindCode = [&](const QString &code) {
        waitFor([&] { return enabledButton(invite, QStringLiteral("companion-invite-bind"), QStringLiteral("填写邀请来源")); });
        tap(enabledButton(invite, QStringLiteral("companion-invite-bind"), QStringLiteral("填写邀请来源")));
        NuvoAlertDialog *entry = nullptr;
        waitFor([&] {
            // The dialog of an earlier entry may linger hidden until it is deleted.
            entry = nullptr;
            for (NuvoAlertDialog *open : window->findChildren<NuvoAlertDialog *>(QStringLiteral("companion-text-dialog"))) {
                if (open->isVisible())
                    entry = open;
            }
            return entry != nullptr;
        });
        EXPECT_TRUE(showsText(entry, QStringLiteral("邀请码")));
        auto *input = entry->findChild<QPlainTextEdit *>(QStringLiteral("companion-text-dialog-input"));
        ASSERT_TRUE(input);
        input->setPlainText(code);
        QPointer<NuvoAlertDialog> entered(entry);
        tap(button(entry, QStringLiteral("确认")));
        waitFor([&] { return !entered || !entered->isVisible(); });
    };
    // The inviter's list is read directly from the platform with the second phone's token, so the
    // check does not depend on what the app displays.
    const Json invitationsBefore = platformRequest("GET", QStringLiteral("/api/v1/companion/invitations"), nullptr,
        signedInToken(kSecondPhone));
    // Blanks around the code and lower case letters must not keep it from being accepted.
    bindCode(QStringLiteral("  yizhou02 "));
    // Either outcome ends the wait, so a refusal is reported with its own words by the checks
    // below and not as a wait that ran out.
    waitFor([&] { return !toastText().isEmpty() || invite->scaffold()->bannerShown(); });
    EXPECT_EQ(toastText(), CompanionBenefitsState::kSubmitted);
    ASSERT_FALSE(invite->scaffold()->bannerShown()) << failureText(invite->state()->state().commandFailure, FailureTextDomain::companion).toStdString();
    const std::optional<QString> installationId = preferences->getString(QStringLiteral("companion_installation_id"));
    ASSERT_TRUE(installationId);
    // The id must be a random UUID, that is version 4.
    EXPECT_EQ(QUuid::fromString(*installationId).version(), QUuid::Random);
    EXPECT_TRUE(Instant::parseIso(preferences->getString(QStringLiteral("companion_first_observed_at")).value_or(QString())));
    const Json invitationsAfter = platformRequest("GET", QStringLiteral("/api/v1/companion/invitations"), nullptr,
        signedInToken(kSecondPhone));
    const Json &before = invitationsBefore["data"]["items"];
    const Json &after = invitationsAfter["data"]["items"];
    // One binding adds exactly one invitation, for example from 3 to 4.
    ASSERT_EQ(after.size(), before.size() + 1) << invitationsAfter.dump();
    // The new invitation is expected first in the list. The default value turns a missing status
    // into a failed comparison instead of an exception.
    EXPECT_EQ(after[0].value("status", std::string()), "pending_review");
    waitForToastGone();
    bindCode(QStringLiteral("YIZHOU02"));
    waitFor([&] { return invite->scaffold()->bannerShown(); });
    EXPECT_TRUE(showsText(invite, QStringLiteral("你已填写过邀请来源")));
    // The same pair as before: the installation is observed once.
    EXPECT_EQ(preferences->getString(QStringLiteral("companion_installation_id")), installationId);
    tap(button(invite, QStringLiteral("知道了")));
    waitFor([&] { return !invite->scaffold()->bannerShown(); });

    // A withdrawal: the payout account chosen on its list, one refused amount, one that goes through.
    auto *income = openPage<CompanionBenefitsPage>(QStringLiteral("/companion/benefits?tab=income"));
    ASSERT_TRUE(income);
    waitForList(income, QStringLiteral("/withdrawals"));
    // Counted before the withdrawal, so the check at the end holds however many records the sample
    // data has.
    const qsizetype withdrawalsBefore = income->listOf(QStringLiteral("/withdrawals"))->store().count();
    waitFor([&] { return enabledButton(income, QStringLiteral("companion-income-withdraw"), QStringLiteral("申请提现")); });
    tap(enabledButton(income, QStringLiteral("companion-income-withdraw"), QStringLiteral("申请提现")));
    auto *withdrawal = waitForPage<CompanionWithdrawalPage>();
    ASSERT_TRUE(withdrawal);
    waitFor([&] { return withdrawal->state()->state().ready(); });
    auto recipientRow = [&] { return withdrawal->findChild<MineSettingRow *>(QStringLiteral("withdrawal-recipient")); };
    ASSERT_TRUE(recipientRow());
    // The row's subtitle is its own escaped markup.
    EXPECT_TRUE(recipientRow()->subtitleLabel()->text().contains(QStringLiteral("选择已核验收款账户")));
    tap(recipientRow());
    auto *choosing = waitForPage<CompanionRecipientsPage>();
    ASSERT_TRUE(choosing);
    waitFor([&] { return choosing->findChild<MineSettingRow *>(QStringLiteral("companion-recipient:rc-102")); });
    EXPECT_TRUE(showsText(choosing, QStringLiteral("选择收款账户")));
    auto *pending = choosing->findChild<MineSettingRow *>(QStringLiteral("companion-recipient:rc-103"));
    ASSERT_TRUE(pending);
    // An account that cannot be chosen is still listed, but its row does not react to a tap.
    EXPECT_FALSE(pending->isTappable());
    for (const QString &id : { QStringLiteral("rc-101"), QStringLiteral("rc-102"), QStringLiteral("rc-103") }) {
        SCOPED_TRACE(id.toStdString());
        expectRecipientCardBorder(choosing, id);
    }
    screenshot(QStringLiteral("companion-recipients-select"));
    tap(choosing->findChild<MineSettingRow *>(QStringLiteral("companion-recipient:rc-102")));
    // Compares pointers: choosing an account must return to the same withdrawal page, not open a
    // second one, so the pointer held here stays in use.
    waitFor([&] { return router()->currentPage() == withdrawal; });
    waitFor([&] { return recipientRow() && recipientRow()->subtitleLabel()->text().contains(QStringLiteral("招商银行（尾号 6688）")); });
    EXPECT_EQ(withdrawal->state()->state().recipient->id, QStringLiteral("rc-102"));

    auto *amount = withdrawal->findChild<QLineEdit *>(QStringLiteral("withdrawal-amount"));
    ASSERT_TRUE(amount);
    auto *error = withdrawal->findChild<QLabel *>(QStringLiteral("withdrawal-error"));
    ASSERT_TRUE(error);
    auto *submit = withdrawal->findChild<QPushButton *>(QStringLiteral("withdrawal-submit"));
    ASSERT_TRUE(submit);
    amount->setFocus();
    // Typed as key presses, so the field goes through the same edits as with a user.
    QTest::keyClicks(amount, QStringLiteral("150"));
    tap(submit);
    waitFor([&] { return error->isVisible() && error->text() == CompanionWithdrawalState::kBadAmount; });
    screenshot(QStringLiteral("companion-withdrawal-refused"));
    // The selection makes the new digits replace the old ones; without it the field would read
    // 150100.
    amount->selectAll();
    QTest::keyClicks(amount, QStringLiteral("100"));
    // Checked without a wait: editing the amount must clear the error at once, before the next
    // submission.
    EXPECT_FALSE(error->isVisible());
    tap(submit);
    // The page leaves by itself after a success and returns to the income page it was opened from.
    waitFor([&] { return router()->currentPage() == income; });
    waitFor([&] { return toastText() == QStringLiteral("提现申请已提交，请在记录中查看处理进度"); });
    // The income page was loaded before the withdrawal, so the extra record appears only if its
    // list is brought up to date on return.
    waitFor([&] { return income->listOf(QStringLiteral("/withdrawals"))->store().count() == withdrawalsBefore + 1; });
    // The record has to name the account chosen on the list, which shows that the choice reached
    // the request.
    waitFor([&] { return showsText(income, QStringLiteral("招商银行（尾号 6688）")) && showsText(income, QStringLiteral("申请中")); });
    EXPECT_FALSE(income->scaffold()->bannerShown());
}

} // namespace
} // namespace e2e
