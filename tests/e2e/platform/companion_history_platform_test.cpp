// The staff member's service history in the real app against the local platform: 13800000006 opens the history by
// its location, opens a record whose appeal reason holds markup (shown as text), then the record whose segment was
// replaced, sees the override and its labels, files an appeal through the dialog and sees it listed.
#include "e2e/platform/companion_journey.h"

#include "api/companion/companion_history.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list_base.h"
#include "components/common/nuvo_toast_message.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_history_row_delegate.h"
#include "components/companion/companion_record_async.h"
#include "components/companion/companion_scaffold.h"
#include "constants/routes/app_routes.h"
#include "pages/companion/companion_history_detail_page.h"
#include "pages/companion/companion_history_page.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_store.h"
#include "viewmodels/companion/companion_history_detail_state.h"
#include "viewmodels/companion/companion_history_state.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace e2e {
namespace {

const QString kHistoryStaffPhone = QStringLiteral("13800000006");

class CompanionHistoryJourneyTest : public CompanionJourneyTest {
protected:
    // Whether a visible label of the widget reads the text exactly, as plain text.
    static QLabel *plainLabel(QWidget *root, const QString &text)
    {
        for (QLabel *label : root->findChildren<QLabel *>()) {
            if (label->isVisible() && label->text() == text)
                return label->textFormat() == Qt::PlainText ? label : nullptr;
        }
        return nullptr;
    }

    static QStringList badgeTexts(QWidget *root)
    {
        QStringList texts;
        if (root) {
            for (const CompanionBadge *badge : root->findChildren<CompanionBadge *>())
                texts.append(badge->text());
        }
        return texts;
    }

    // A tap on the row's painted "查看服务记录", and the record it opens.
    CompanionHistoryDetailPage *openRecord(CompanionHistoryPage *list, const QString &id)
    {
        NuvoPagedListBase *paged = list->list();
        const qsizetype row = paged->store().indexOfKey(id);
        EXPECT_GE(row, 0) << id.toStdString();
        NuvoListView *view = paged->listView();
        const QModelIndex index = view->model()->index(int(row), 0);
        view->scrollTo(index, QAbstractItemView::PositionAtTop);
        testsupport::runUntilSettled();
        const QRect rect = view->visualRect(index);
        const auto *segment = pagedItem<CompanionServiceHistory>(paged->store(), row);
        const QRect open = CompanionHistoryRowDelegate::layoutFor(rect, CompanionHistoryRowContent::of(*segment)).button;
        // The list opens one record per 500 ms: a tap sooner after the last one is dropped, so tap until it opens.
        waitFor([&] {
            if (dynamic_cast<CompanionHistoryDetailPage *>(router()->currentPage()))
                return true;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, open.center());
            return dynamic_cast<CompanionHistoryDetailPage *>(router()->currentPage()) != nullptr;
        });
        auto *detail = dynamic_cast<CompanionHistoryDetailPage *>(router()->currentPage());
        EXPECT_EQ(router()->currentLocation(), AppRoutes::companionHistoryDetailPath(id));
        waitFor([&] { return detail->record()->shown() == CompanionRecordAsync::Shown::content; });
        return detail;
    }

    void back(CompanionHistoryPage *list)
    {
        const int reads = list->list()->store().count();
        ASSERT_TRUE(router()->pop());
        waitFor([&] { return router()->currentPage() == list; });
        waitFor([&] { return !list->list()->store().isRefreshing() && list->list()->store().count() == reads; });
    }
};

TEST_F(CompanionHistoryJourneyTest, AStaffMemberReadsARecordAndFilesAnAppeal)
{
    start();
    signInToHome(kHistoryStaffPhone, kSamplePassword);

    auto *list = openPage<CompanionHistoryPage>(QStringLiteral("/companion/provider/history"));
    ASSERT_TRUE(list);
    waitFor([&] { return list->list()->store().count() == 6; });
    EXPECT_EQ(list->findChild<QWidget *>(QStringLiteral("companion-history-refresh"))->toolTip(), QStringLiteral("刷新服务记录"));
    const auto *replacedRow = pagedItem<CompanionServiceHistory>(list->list()->store(), 1);
    ASSERT_TRUE(replacedRow);
    EXPECT_EQ(companionHistoryStatus(replacedRow->status), QStringLiteral("本段已被替换"));
    screenshot(QStringLiteral("companion-history-list"));

    // The appeal under review, whose reason holds markup: shown as text, pending, and no new appeal offered.
    CompanionHistoryDetailPage *underReview = openRecord(list, QStringLiteral("ha-s2960"));
    ASSERT_TRUE(underReview);
    EXPECT_TRUE(plainLabel(underReview, QStringLiteral("<b>结算金额</b>与约定不符，请核对。")));
    EXPECT_TRUE(plainLabel(underReview, QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
    EXPECT_FALSE(button(underReview, QStringLiteral("本段服务与结算申诉")));
    back(list);

    // The replaced segment: its own status over the booking's, the actual times, the closed appeal.
    CompanionHistoryDetailPage *detail = openRecord(list, QStringLiteral("ha-s2990"));
    ASSERT_TRUE(detail);
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("本段已被替换")));
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("申诉 hp-a07")));
    EXPECT_EQ(badgeTexts(detail->findChild<QFrame *>(QStringLiteral("companion-history-appeal-box"))),
        QStringList { QStringLiteral("已关闭") });
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("杭州西湖")));
    EXPECT_FALSE(plainLabel(detail, QStringLiteral("尚无开始服务记录")));
    EXPECT_FALSE(plainLabel(detail, QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
    screenshot(QStringLiteral("companion-history-record"));

    // The appeal: a blank reason cannot be confirmed and the field stops at 1900 characters.
    tap(button(detail, QStringLiteral("本段服务与结算申诉")));
    NuvoAlertDialog *dialog = nullptr;
    waitFor([&] {
        dialog = window->findChild<NuvoAlertDialog *>(QStringLiteral("companion-text-dialog"));
        return dialog && dialog->isVisible();
    });
    auto *field = dialog->findChild<QPlainTextEdit *>(QStringLiteral("companion-text-dialog-input"));
    ASSERT_TRUE(field);
    EXPECT_TRUE(plainLabel(dialog, QStringLiteral("请说明与本人本段服务或结算相关的问题")));
    field->setPlainText(QString(1901, QChar(u'段')));
    EXPECT_EQ(field->toPlainText().size(), CompanionHistoryDetailState::kReasonLimit);
    field->setPlainText(QStringLiteral("   "));
    tap(dialog->findChild<QPushButton *>(QStringLiteral("companion-text-dialog-confirm")));
    testsupport::runUntilSettled();
    EXPECT_TRUE(dialog->isVisible());
    field->setPlainText(QStringLiteral("替换前已服务90分钟，本段报酬未计入。"));
    tap(dialog->findChild<QPushButton *>(QStringLiteral("companion-text-dialog-confirm")));

    waitFor([&] { return detail->state()->state().notice == CompanionHistoryDetailState::kAppealSent; });
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return toast && toast->isVisible();
    });
    waitFor([&] {
        return detail->record()->shown() == CompanionRecordAsync::Shown::content
            && plainLabel(detail, QStringLiteral("替换前已服务90分钟，本段报酬未计入。"));
    });
    EXPECT_FALSE(detail->scaffold()->bannerShown());
    EXPECT_TRUE(plainLabel(detail, QStringLiteral("本段已有待处理申诉，可刷新查看处理结果。")));
    EXPECT_FALSE(button(detail, QStringLiteral("本段服务与结算申诉")));
    QList<QFrame *> boxes;
    for (QFrame *box : detail->findChildren<QFrame *>(QStringLiteral("companion-history-appeal-box"))) {
        if (box->isVisible())
            boxes.append(box);
    }
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_NE(boxes.first()->property("appealId").toString(), QStringLiteral("hp-a07"));
    EXPECT_EQ(badgeTexts(boxes.first()), QStringList { QStringLiteral("待处理") });
    EXPECT_EQ(badgeTexts(boxes.last()), QStringList { QStringLiteral("已关闭") });
    EXPECT_EQ(boxes.last()->property("appealId").toString(), QStringLiteral("hp-a07"));
    // The notice goes after its four seconds; the picture is taken without it.
    waitFor([&] {
        NuvoToastMessage *toast = window->findChild<NuvoToastMessage *>();
        return !toast || !toast->isVisible();
    });
    // The appeals at the foot of the record, scrolled into view.
    JourneyShot appealsShot;
    appealsShot.arrange = [detail] {
        for (QScrollArea *scroll : detail->findChildren<QScrollArea *>(QStringLiteral("companion-history-detail-scroll"))) {
            if (scroll->isVisible())
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        }
    };
    screenshot(QStringLiteral("companion-history-record-appealed"), appealsShot);

    // Back on the list, the row says the latest appeal waits.
    back(list);
    waitFor([&] {
        const auto *row = pagedItem<CompanionServiceHistory>(list->list()->store(), list->list()->store().indexOfKey(QStringLiteral("ha-s2990")));
        return row && !row->appeals.isEmpty() && row->appeals.first().status == QStringLiteral("open");
    });

    // A record that is not the account's: the lock, the wording and the hint.
    auto *missing = openPage<CompanionHistoryDetailPage>(QStringLiteral("/companion/provider/history/ha-none"));
    ASSERT_TRUE(missing);
    waitFor([&] { return missing->record()->shown() == CompanionRecordAsync::Shown::failure; });
    EXPECT_TRUE(missing->record()->failure().denied);
    EXPECT_TRUE(plainLabel(missing, QStringLiteral("记录不存在或无权查看")));
    EXPECT_TRUE(plainLabel(missing, QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。")));
    EXPECT_TRUE(button(missing, QStringLiteral("重新加载")));
    screenshot(QStringLiteral("companion-history-record-missing"), { .sizes = { QSize(440, 844) } });
}

} // namespace
} // namespace e2e
