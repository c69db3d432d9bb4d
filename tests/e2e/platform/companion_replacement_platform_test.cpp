// Staff replacement offers in the real app against the local platform: 13800000006 lists every offer she is on,
// accepts one, rejects another and takes over a service under way with the code its buyer shows; 13800000001
// opens the offers of her booking through the booking's query and shows the handover code.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_replacement.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_record_async.h"
#include "components/companion/companion_replacement_row_delegate.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_replacement_detail_page.h"
#include "pages/companion/companion_replacement_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_replacement_detail_state.h"
#include "viewmodels/companion/companion_replacement_state.h"

#include <QLineEdit>

namespace e2e {
namespace {

const QString kReplacementStaffPhone = QStringLiteral("13800000006");
const QString kReplacementBuyerPhone = QStringLiteral("13800000001");
// The whole string, tags included, is compared with the label, so it matches only where the tags
// appear as characters instead of turning the words bold.
const QString kReplacementRules = QStringLiteral("<b>接续规则</b>：新人员到场后由林小雨出示交接码，原人员交接完排队卡后离场。");

// Each offer goes through the same steps in a fixed order: openOffer leaves its detail as the
// current page with content shown, a decision or handover acts on that page, and back returns to a
// reloaded list for the next openOffer.
class CompanionReplacementJourneyTest : public CompanionJourneyTest {
protected:
    // The journey's wait, naming the line of the condition that was never reached.
    void waitFor(const std::function<bool()> &condition, int line = __builtin_LINE()) const
    {
        try {
            PlatformJourneyTest::waitFor(condition);
        } catch (...) {
            // The default argument takes the caller's line, so a wait inside a helper such as
            // openOffer names the helper's line and not the test's. The rethrow keeps the test
            // from going on past a state it never reached.
            ADD_FAILURE() << "condition of line " << line << " not reached";
            throw;
        }
    }

    // Looks for the first visible label whose whole text equals the given one, and returns it only
    // if its format is PlainText. A QLabel starts out as AutoText, which may render markup, so a
    // null result means no visible match or a match that is not set to plain text.
    static QLabel *plainLabel(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return label->textFormat() == Qt::PlainText ? label : nullptr;
        }
        return nullptr;
    }

    // A tap on the row's painted "查看替换详情", and the detail it opens.
    CompanionReplacementDetailPage *openOffer(CompanionReplacementsPage *list, const QString &id)
    {
        NuvoPagedListBase *paged = list->list();
        const qsizetype row = paged->store().indexOfKey(id);
        EXPECT_GE(row, 0) << id.toStdString();
        NuvoListView *view = paged->listView();
        const QModelIndex index = view->model()->index(int(row), 0);
        // Scrolling comes before visualRect because that rectangle is in viewport coordinates:
        // read earlier, it would point to where the row used to be, and the button could lie
        // outside the visible area.
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        const QRect rect = view->visualRect(index);
        const auto *offer = pagedItem<CompanionReplacement>(paged->store(), row);
        // The button is painted by the delegate and is no widget to look up, so its place comes
        // from the delegate's own layout, given the same row rectangle and content.
        const QRect open
            = CompanionReplacementRowDelegate::layoutFor(rect, CompanionReplacementRowContent::of(*offer)).button;
        // One offer opens per 500 ms: a tap sooner after the last one is dropped, so tap until it opens.
        waitFor([&] {
            // Checked before each click, so a detail that opened between two polls ends the wait
            // without another tap on the list.
            if (dynamic_cast<CompanionReplacementDetailPage *>(router()->currentPage()))
                return true;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, open.center());
            return dynamic_cast<CompanionReplacementDetailPage *>(router()->currentPage()) != nullptr;
        });
        auto *detail = dynamic_cast<CompanionReplacementDetailPage *>(router()->currentPage());
        EXPECT_EQ(router()->currentLocation(), AppRoutes::companionReplacementDetailPath(id));
        // The route becomes current before its record need be there; callers look up labels and
        // buttons at once, so the page is handed over only with its content shown.
        waitFor([&] { return detail->record()->shown() == CompanionRecordAsync::Shown::content; });
        return detail;
    }

    void back(CompanionReplacementsPage *list)
    {
        // The ASSERT macros return from the function they stand in and need it to be void;
        // openOffer returns a pointer and therefore uses EXPECT.
        ASSERT_TRUE(router()->pop());
        waitFor([&] { return router()->currentPage() == list; });
        // The next openOffer looks its row up by key, so the list must have finished refreshing
        // and hold its first page.
        waitFor([&] { return !list->list()->store().isRefreshing() && list->list()->store().firstPageLoaded(); });
    }

    // The shown dialog of that name (one closed before may linger hidden).
    NuvoAlertDialog *visibleDialog(const QString &name) const
    {
        for (NuvoAlertDialog *dialog : window->findChildren<NuvoAlertDialog *>(name)) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
    NuvoAlertDialog *dialogNamed(const QString &name)
    {
        // Waits first and then looks the dialog up again, since a dialog may appear some time
        // after the tap that asks for it.
        waitFor([&] { return visibleDialog(name) != nullptr; });
        return visibleDialog(name);
    }

    // Confirms the decision the button asks for and waits for the offer's new status.
    void decideThrough(CompanionReplacementDetailPage *detail, const QString &buttonText, const QString &title,
        const QString &confirm, const QString &status)
    {
        tap(button(detail, buttonText));
        NuvoAlertDialog *dialog = dialogNamed(QStringLiteral("companion-replacement-decide-dialog"));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(plainLabel(dialog, title) || showsText(dialog, title));
        tap(button(dialog, confirm));
        // Both conditions are needed: content was already shown before the decision, so only the
        // label with the new status tells that the answer has arrived.
        waitFor([&] {
            return detail->record()->shown() == CompanionRecordAsync::Shown::content
                && plainLabel(detail, companionReplacementStatus(status));
        });
        EXPECT_FALSE(detail->scaffold()->bannerShown());
        // A decided offer has no action left, and the page says so in place of the buttons.
        EXPECT_TRUE(plainLabel(detail, QStringLiteral("当前记录暂无可操作事项，可刷新查看最新进度。")));
    }
};

TEST_F(CompanionReplacementJourneyTest, AStaffMemberDecidesOffersAndTakesOverWithTheBuyersCode)
{
    start();
    signInToHome(kReplacementStaffPhone, kSamplePassword);

    auto *list = openPage<CompanionReplacementsPage>(AppRoutes::companionReplacementsPath());
    ASSERT_TRUE(list);
    // The list is opened without a booking id, so it holds the offers of every booking she is on,
    // seven in the sample data.
    waitFor([&] { return list->list()->store().count() == 7; });
    EXPECT_EQ(list->findChild<QWidget *>(QStringLiteral("companion-replacements-refresh"))->toolTip(),
        QStringLiteral("刷新替换状态"));
    EXPECT_FALSE(list->longListNote()->isVisible());
    screenshot(QStringLiteral("companion-replacements-list"));

    // A pending offer its buyer confirmed: accepting it finishes the replacement of a booking not under way.
    CompanionReplacementDetailPage *pending = openOffer(list, QStringLiteral("rp-6702"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->findChild<QLabel *>(QStringLiteral("companion-replacement-buyer-confirmation-state"))->text(),
        QStringLiteral("已确认"));
    // Before she accepts, the two confirmations differ: the buyer's is in and the staff side's is
    // still open.
    EXPECT_EQ(pending->findChild<QLabel *>(QStringLiteral("companion-replacement-provider-confirmation-state"))->text(),
        QStringLiteral("待同步"));
    EXPECT_TRUE(button(pending, QStringLiteral("拒绝人员替换")));
    decideThrough(pending, QStringLiteral("接受人员替换"), QStringLiteral("确认接受人员替换？"), QStringLiteral("确认接受"),
        QStringLiteral("committed"));
    back(list);

    // One whose buyer sent the text "true", which does not confirm: rejected.
    CompanionReplacementDetailPage *unsure = openOffer(list, QStringLiteral("rp-6703"));
    ASSERT_TRUE(unsure);
    EXPECT_EQ(unsure->findChild<QLabel *>(QStringLiteral("companion-replacement-buyer-confirmation-state"))->text(),
        QStringLiteral("待确认"));
    EXPECT_FALSE(plainLabel(unsure, QStringLiteral("服务人数")));
    decideThrough(unsure, QStringLiteral("拒绝人员替换"), QStringLiteral("确认拒绝人员替换？"), QStringLiteral("确认拒绝"),
        QStringLiteral("rejected"));
    back(list);

    // The service under way: the terms hold markup shown as text, and a wrong code never leaves the app.
    CompanionReplacementDetailPage *ready = openOffer(list, QStringLiteral("rp-6701"));
    ASSERT_TRUE(ready);
    EXPECT_TRUE(plainLabel(ready, kReplacementRules));
    EXPECT_TRUE(plainLabel(ready, QStringLiteral("双方已确认方案，原服务人员继续履约，现场交接后才切换。")));
    EXPECT_TRUE(button(ready, QStringLiteral("撤回人员替换")));
    // The payment block is there for the staff member; the buyer's journey below expects the same
    // offer without it.
    EXPECT_TRUE(ready->findChild<QWidget *>(QStringLiteral("companion-replacement-pay")));
    screenshot(QStringLiteral("companion-replacement-detail"));

    // The buyer shows the code on her phone.
    const QString buyer = signedInToken(kReplacementBuyerPhone);
    // The offer is read first because the code request must name the booking version it expects,
    // and that version comes from this answer.
    const Json shown = platformRequest("GET", QStringLiteral("/api/v1/companion/replacement-offers/rp-6701"), nullptr, buyer);
    const Json code = platformRequest("POST", QStringLiteral("/api/v1/companion/bookings/cb-6701/confirmation-code"),
        Json { { "expected_version", shown["data"]["booking_version"] }, { "action", "handover" },
            { "replacement_id", "rp-6701" } },
        buyer);
    // A missing code becomes an empty string, so the size check below fails and prints the
    // platform's answer.
    const QString digits = QString::fromStdString(code["data"].value("code", std::string()));
    ASSERT_EQ(digits.size(), 6) << code.dump();

    tap(button(ready, QStringLiteral("验证并接续服务")));
    NuvoAlertDialog *entry = dialogNamed(QStringLiteral("companion-text-dialog"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(plainLabel(entry, QStringLiteral("现场用户出示的交接码")));
    auto *field = entry->findChild<QLineEdit *>(QStringLiteral("companion-text-dialog-input"));
    ASSERT_TRUE(field);
    // Five of the six digits: a code 123456 would be entered as 12345, which is too short to be
    // valid whatever the digits are.
    field->setText(digits.left(5));
    tap(entry->findChild<QPushButton *>(QStringLiteral("companion-text-dialog-confirm")));
    waitFor([&] { return ready->state()->state().notice == CompanionReplacementDetailState::kCodeInvalid; });
    EXPECT_FALSE(ready->scaffold()->bannerShown());

    // Once the first dialog's guard lapsed, the right code takes over the booking.
    waitFor([&] {
        // A tap returns false and leaves the dialog to the next poll, so the button is not tapped
        // again once the dialog is visible.
        if (visibleDialog(QStringLiteral("companion-text-dialog")))
            return true;
        if (QPushButton *take = button(ready, QStringLiteral("验证并接续服务")))
            tap(take);
        return false;
    });
    entry = dialogNamed(QStringLiteral("companion-text-dialog"));
    entry->findChild<QLineEdit *>(QStringLiteral("companion-text-dialog-input"))->setText(digits);
    tap(entry->findChild<QPushButton *>(QStringLiteral("companion-text-dialog-confirm")));
    waitFor([&] { return ready->state()->state().notice == CompanionReplacementDetailState::kHandedOver; });
    // The notice and the record are separate state, so the finished status gets a wait of its own
    // after the notice.
    waitFor([&] {
        return ready->record()->shown() == CompanionRecordAsync::Shown::content
            && plainLabel(ready, QStringLiteral("替换已完成"));
    });
    // Read from the platform with the buyer's token, so the change of provider is checked where it
    // is stored and not just on the page.
    const Json moved = platformRequest("GET", QStringLiteral("/api/v1/companion/bookings/cb-6701"), nullptr, buyer);
    EXPECT_EQ(moved["data"]["provider_user_id"], "10006");
    // The toast would cover part of the screenshot; one that is gone and one that is merely hidden
    // both count as out of the way.
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return !toast || !toast->isVisible();
    });
    screenshot(QStringLiteral("companion-replacement-detail-committed"), { .sizes = { QSize(440, 844) } });
}

TEST_F(CompanionReplacementJourneyTest, TheBuyerOpensHerBookingsOffersAndShowsTheHandoverCode)
{
    start();
    signInToHome(kReplacementBuyerPhone, kSamplePassword);

    const QString location = AppRoutes::companionReplacementsPath(QStringLiteral("cb-6701"));
    EXPECT_EQ(location, QStringLiteral("/companion/replacements?booking_id=cb-6701"));
    auto *list = openPage<CompanionReplacementsPage>(location);
    ASSERT_TRUE(list);
    // The same kind of list now holds one offer, because the booking id in the path narrows it.
    waitFor([&] { return list->list()->store().count() == 1; });
    EXPECT_EQ(list->state()->state().bookingId, std::optional<QString>(QStringLiteral("cb-6701")));

    CompanionReplacementDetailPage *detail = openOffer(list, QStringLiteral("rp-6701"));
    ASSERT_TRUE(detail);
    EXPECT_FALSE(detail->findChild<QWidget *>(QStringLiteral("companion-replacement-pay")));
    EXPECT_TRUE(button(detail, QStringLiteral("撤回人员替换")));
    tap(button(detail, QStringLiteral("出示现场交接码")));
    // A QPointer turns null when its dialog is destroyed, so the wait after closing can accept a
    // deleted dialog as well as a hidden one.
    QPointer<NuvoAlertDialog> dialog = dialogNamed(QStringLiteral("companion-replacement-code-dialog"));
    ASSERT_TRUE(dialog);
    auto *code = dialog->findChild<QLabel *>(QStringLiteral("companion-replacement-code"));
    ASSERT_TRUE(code);
    // The platform issues the code, so its form is checked and not a fixed value.
    EXPECT_TRUE(companionHandoverCodeValid(code->text())) << code->text().toStdString();
    EXPECT_TRUE(code->textInteractionFlags() & Qt::TextSelectableByMouse);
    screenshot(QStringLiteral("companion-replacement-handover-code"));
    tap(button(dialog, QStringLiteral("关闭")));
    waitFor([&] { return !dialog || !dialog->isVisible(); });

    // A booking id holding a query of its own stays one value and opens no other page's mode.
    auto *odd = openPage<CompanionReplacementsPage>(AppRoutes::companionReplacementsPath(QStringLiteral("cb-6701&legacy_rule=true")));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->state()->state().bookingId, std::optional<QString>(QStringLiteral("cb-6701&legacy_rule=true")));
    // The platform has no such booking, so the first page ends as failed, which is a different
    // state from the empty list below.
    waitFor([&] { return odd->list()->store().firstPageFailed(); });

    // As no staff member's, her own offers are none: the empty panel.
    auto *own = openPage<CompanionReplacementsPage>(AppRoutes::companionReplacementsPath());
    ASSERT_TRUE(own);
    waitFor([&] { return own->emptyPanel()->isVisible(); });
    EXPECT_TRUE(plainLabel(own, QStringLiteral("暂无人员替换记录")));
    screenshot(QStringLiteral("companion-replacements-empty"), { .sizes = { QSize(440, 844) } });
}

} // namespace
} // namespace e2e
