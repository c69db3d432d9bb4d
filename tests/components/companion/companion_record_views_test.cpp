/*
 * Covers how a single service record and the history list are displayed. An exception is first
 * sorted into a failure with icon, title and hint, which the record view then shows in place of
 * its content with a button to retry. Field values are checked for being plain and selectable. The
 * history row goes through the whole chain: JSON to segment, segment to content, content to
 * layout, and a mouse release on the layout's button to the open signal, with the machine's zone
 * varied to show that times stay in Beijing time.
 */
#include "api/client/api_exception.h"
#include "api/companion/companion_history.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_history_row_delegate.h"
#include "components/companion/companion_record_async.h"
#include "components/companion/companion_record_field.h"
#include "providers/async_value.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "support/machine_zone.h"
#include "support/run_task.h"

#include <QMouseEvent>
#include <QPushButton>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Code and HTTP status are separate and may each be absent, so the table can test either one
// alone. The argument between them is left empty.
std::exception_ptr recordApiFailure(ApiExceptionType type, const char16_t *message, std::optional<qint64> code,
    std::optional<int> status)
{
    return std::make_exception_ptr(ApiException(type, QString::fromUtf16(message), code, std::nullopt, status));
}

// Denied or missing records get the lock and the hint; everything else the cloud and the failure text.
TEST(CompanionRecordViewsTest, FailuresAreToldApartByStatusAndCode)
{
    const QString denied = QStringLiteral("记录不存在或无权查看");
    // Either sign of denial is enough: 404 without a code, or 40301 even though HTTP said 200.
    // Code 40901 with 409 is no denial and keeps its message, and 50304 gets the channel text in
    // place of the server's wording.
    const struct {
        const char *what;
        std::exception_ptr error;
        bool denied;
        QString title;
    } cases[] = {
        { "HTTP 404", recordApiFailure(ApiExceptionType::business, u"不存在", std::nullopt, 404), true, denied },
        { "HTTP 403", recordApiFailure(ApiExceptionType::server, u"禁止", std::nullopt, 403), true, denied },
        { "code 40301", recordApiFailure(ApiExceptionType::business, u"无权", 40301, 200), true, denied },
        { "code 40401", recordApiFailure(ApiExceptionType::business, u"没有", 40401, std::nullopt), true, denied },
        { "code 50304", recordApiFailure(ApiExceptionType::business, u"渠道", 50304, 503), false,
            QStringLiteral("支付或提现渠道暂不可用，请查看订单或收入记录核对处理状态。") },
        { "a time-out", recordApiFailure(ApiExceptionType::timeout, u"请求超时，请稍后重试", std::nullopt, std::nullopt),
            false, QStringLiteral("请求超时，请稍后重试") },
        { "code 40901 with 409", recordApiFailure(ApiExceptionType::business, u"冲突", 40901, 409), false,
            QStringLiteral("冲突") },
        { "not an API failure", std::make_exception_ptr(std::runtime_error("boom")), false,
            QStringLiteral("暂时无法完成操作，请刷新状态后重试") },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.what);
        const CompanionRecordFailure failure = CompanionRecordFailure::of(row.error);
        EXPECT_EQ(failure.denied, row.denied);
        // Icon, title and hint all follow from the denied flag; a hint on an ordinary failure
        // would wrongly suggest that the account lacks the record.
        EXPECT_EQ(failure.icon, row.denied ? NuvoIconShape::Lock : NuvoIconShape::CloudOff);
        EXPECT_EQ(failure.title, row.title);
        EXPECT_EQ(failure.hint.isEmpty(), !row.denied);
    }
}

// A reload shows the spinner, not the data it had; the failure panel's "重新加载" asks for a retry.
TEST(CompanionRecordViewsTest, TheRecordViewDropsItsDataWhileItReloads)
{
    CompanionRecordAsync view;
    int built = 0;
    // Counts its calls, so the test can tell a rebuilt page from one that was left alone.
    const auto build = [&built](const QString &text) -> QWidget * {
        ++built;
        return new NuvoLabel(text);
    };
    view.show(AsyncValue<QString>::data(QStringLiteral("一")), build);
    EXPECT_EQ(view.shown(), CompanionRecordAsync::Shown::content);
    view.show(AsyncValue<QString>::loading(AsyncValue<QString>::data(QStringLiteral("一"))), build);
    EXPECT_EQ(view.shown(), CompanionRecordAsync::Shown::loading);
    // Still 1: the loading value carried the earlier text, but the builder was not called for it.
    EXPECT_EQ(built, 1);

    // Code 40401 makes this a denied failure, the kind that comes with a hint, so the hint label
    // looked up below must exist.
    view.show(AsyncValue<QString>::error(recordApiFailure(ApiExceptionType::business, u"x", 40401, 404)), build);
    ASSERT_EQ(view.shown(), CompanionRecordAsync::Shown::failure);
    const auto *hint = view.findChild<QLabel *>(QStringLiteral("companion-record-failure-hint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), QStringLiteral("请返回记录列表，确认当前账号是否拥有这条记录。"));
    int retries = 0;
    QObject::connect(&view, &CompanionRecordAsync::retryRequested, [&retries] { ++retries; });
    auto *retry = view.findChild<QPushButton *>(QStringLiteral("companion-record-retry"));
    // Ends the test if the button is missing, since the following lines dereference it.
    ASSERT_TRUE(retry);
    EXPECT_EQ(retry->text(), QStringLiteral("重新加载"));
    retry->click();
    EXPECT_EQ(retries, 1);
}

TEST(CompanionRecordViewsTest, AFieldShowsItsValueAsSelectablePlainText)
{
    // The value contains markup on purpose: it must be reported and shown literally.
    CompanionRecordField field(QStringLiteral("服务记录编号"), QStringLiteral("<b>ha-1</b>"));
    EXPECT_EQ(field.label(), QStringLiteral("服务记录编号"));
    EXPECT_EQ(field.value(), QStringLiteral("<b>ha-1</b>"));
    const auto *value = field.findChild<QLabel *>(QStringLiteral("companion-record-field-value"));
    ASSERT_TRUE(value);
    EXPECT_EQ(value->textFormat(), Qt::PlainText);
    // Lets the user select the number with the mouse and copy it.
    EXPECT_TRUE(value->textInteractionFlags() & Qt::TextSelectableByMouse);
}

using CompanionHistoryRowZoneTest = testsupport::MachineZoneTest;

// A history row in Beijing time whatever the machine's zone (the segment's own status, across Beijing's new year),
// with the latest appeal when there is one; only its button opens the segment.
TEST_P(CompanionHistoryRowZoneTest, AHistoryRowSaysItsTimesPayAndLatestAppealAndItsButtonOpensIt)
{
    // The start, 16:30 UTC, falls on 00:30 of the next year in Beijing, while the end already has
    // a +08:00 offset and keeps its 02:15. Of the two statuses, segment_status wins over
    // in_service. The first entry of the appeals counts as the latest, so the open a2 is shown and
    // not the resolved a1.
    CompanionServiceHistory segment = companionHistoryRecord(Json { { "id", "ha/1" }, { "product_title", "<i>西湖</i>旅拍" },
        { "status", "in_service" }, { "segment_status", "replaced" }, { "start_at", "2026-12-31T16:30:00Z" },
        { "end_at", "2027-01-01T02:15:00.000+08:00" }, { "provider_income_minor", 12005 },
        { "appeals", Json::array({ { { "id", "a2" }, { "status", "open" } }, { { "id", "a1" }, { "status", "resolved" } } }) } });
    const CompanionHistoryRowContent content = CompanionHistoryRowContent::of(segment);
    EXPECT_EQ(content.title, QStringLiteral("<i>西湖</i>旅拍"));
    EXPECT_EQ(content.status, QStringLiteral("本段已被替换"));
    EXPECT_EQ(content.start, QStringLiteral("2027-01-01 00:30（北京时间）"));
    EXPECT_EQ(content.end, QStringLiteral("至 2027-01-01 02:15（北京时间）"));
    // The content built above is a value of its own, so changing the segment does not alter it;
    // the content has to be built again to see the missing end. The pay and appeal checks that
    // follow still read the first one.
    segment.endAt.reset();
    EXPECT_EQ(CompanionHistoryRowContent::of(segment).end, QStringLiteral("至 待确认"));
    EXPECT_EQ(content.pay, QStringLiteral("本段约定报酬 ¥120.05"));
    EXPECT_EQ(content.appeal, QStringLiteral("最近申诉：待处理"));
    segment.appeals.clear();
    EXPECT_TRUE(CompanionHistoryRowContent::of(segment).appeal.isEmpty());

    PagedStore::Options rows;
    // Copies the segment as it stands now, without end and appeals, so the row in the model
    // differs from the first content.
    rows.load = [segment](PageRequest) -> QCoro::Task<PagedPage> {
        co_return PagedPage { { PagedItem { segment.id, QVariant::fromValue(segment) } }, std::nullopt };
    };
    const auto store = std::make_shared<PagedStore>(std::move(rows));
    PagedListModel model(store, PagedListModel::ItemsOnly {});
    store->start();
    // The page arrives through a coroutine; the index taken next is valid once the row is there.
    testsupport::runUntil([&store] { return store->count() == 1; });
    const QModelIndex index = model.index(0, 0);
    CompanionHistoryRowDelegate delegate;
    QStringList opened;
    QObject::connect(&delegate, &CompanionHistoryRowDelegate::openRequested, [&opened](const QString &id) { opened << id; });
    QStyleOptionViewItem option;
    // The row starts at y 40 instead of 0, which exposes a layout that forgets to add the row's
    // offset.
    option.rect = QRect(0, 40, 408, delegate.sizeHint(option, index).height());
    const CompanionHistoryRowDelegate::Layout layout
        = CompanionHistoryRowDelegate::layoutFor(option.rect, CompanionHistoryRowContent::of(segment));
    // With the appeals cleared, the row reserves no place for that line.
    EXPECT_FALSE(layout.appeal.isValid());
    EXPECT_GT(layout.button.y(), layout.pay.bottom());
    EXPECT_LE(layout.button.bottom(), option.rect.bottom());
    EXPECT_GT(layout.title.width(), 0);
    EXPECT_LT(layout.title.right(), layout.badge.x());
    // Sends just the release, directly to the delegate and without a view. The call goes through
    // the QAbstractItemDelegate base, where editorEvent is public.
    const auto click = [&](QPoint at) {
        QMouseEvent release(QEvent::MouseButtonRelease, at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        return static_cast<QAbstractItemDelegate &>(delegate).editorEvent(&release, &model, option, index);
    };
    // False means the delegate did not consume the event, so a click beside the button stays
    // available to the view.
    EXPECT_FALSE(click(layout.pay.center()));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(click(layout.button.center()));
    // The id is emitted as it is, slash included; encoding it for a path is left to the receiver.
    EXPECT_EQ(opened, QStringList { QStringLiteral("ha/1") });
}

// One zone equals Beijing time and the other is far behind UTC. A row formatted in local time
// would pass in the first and fail in the second.
INSTANTIATE_TEST_SUITE_P(MachineZones, CompanionHistoryRowZoneTest, testing::Values("Asia/Shanghai", "America/Los_Angeles"));

} // namespace
