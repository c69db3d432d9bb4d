/*
 * Tests that a support question reads the same in both places it is shown: the details card made
 * of widgets and the history rows painted by a delegate. Both take their texts from one summary
 * content made from the request, so the content is checked against fixed texts and each view is
 * compared with it. The row tests load two questions through a paged store and model into a real
 * list view. Clicks are aimed at rectangles from the delegate's own layout function, as painted
 * rows have no child widgets to find.
 */
#include "components/membership/membership_support_views.h"

#include "api/membership/membership_support_records.h"
#include "components/membership/membership_shared_views.h"
#include "stores/paging/paged_store.h"
#include "support/run_task.h"

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The times are the same for each question: received at midnight UTC shows as 08:00, updated at
// 03:04 UTC as 11:04. Without an order id a question gives three facts instead of four.
SupportRequest supportViewsQuestion(const char *requestId, SupportStatus status, SupportTopic topic,
    std::optional<QString> orderId = std::nullopt)
{
    SupportRequest request;
    request.requestId = QString::fromLatin1(requestId);
    request.status = status;
    request.topic = topic;
    request.orderId = std::move(orderId);
    // TZ is Asia/Shanghai in the tests.
    request.receivedAt = *Instant::parseIso(QStringLiteral("2026-05-01T00:00:00Z"));
    request.updatedAt = *Instant::parseIso(QStringLiteral("2026-05-02T03:04:00Z"));
    return request;
}

using SupportFacts = QList<std::pair<QString, QString>>;

TEST(MembershipSupportViewsTest, TheContentIsMadeFromTheQuestion)
{
    // The rows go through five statuses and five topics, with and without an order. The order
    // fact, when there is one, comes second, right after the request id; otherwise it is left out
    // rather than shown empty.
    const struct {
        SupportRequest request;
        const char *status;
        const char *title;
        SupportFacts facts;
    } cases[] = {
        { supportViewsQuestion("sr-1", SupportStatus::received, SupportTopic::paymentDelivery, QStringLiteral("mo-1")),
            "已受理", "扣款与会员交付",
            { { "受理编号", "sr-1" }, { "关联订单", "mo-1" }, { "受理时间", "2026.05.01 08:00" },
                { "更新于", "2026.05.02 11:04" } } },
        { supportViewsQuestion("sr-2", SupportStatus::processing, SupportTopic::restoreOwnership), "处理中",
            "恢复购买与归属", { { "受理编号", "sr-2" }, { "受理时间", "2026.05.01 08:00" }, { "更新于", "2026.05.02 11:04" } } },
        { supportViewsQuestion("sr-3", SupportStatus::needsInformation, SupportTopic::refund), "需要补充", "退款问题",
            { { "受理编号", "sr-3" }, { "受理时间", "2026.05.01 08:00" }, { "更新于", "2026.05.02 11:04" } } },
        { supportViewsQuestion("sr-4", SupportStatus::replied, SupportTopic::membershipIntervals, QStringLiteral("mo-4")),
            "已答复", "会员有效时段",
            { { "受理编号", "sr-4" }, { "关联订单", "mo-4" }, { "受理时间", "2026.05.01 08:00" },
                { "更新于", "2026.05.02 11:04" } } },
        { supportViewsQuestion("sr-5", SupportStatus::closed, SupportTopic::other), "已结束", "其他会员问题",
            { { "受理编号", "sr-5" }, { "受理时间", "2026.05.01 08:00" }, { "更新于", "2026.05.02 11:04" } } },
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.request.requestId.toStdString());
        const MembershipSupportSummaryContent content = MembershipSupportSummaryContent::of(row.request);
        EXPECT_EQ(content.requestId, row.request.requestId);
        EXPECT_EQ(content.statusLabel, QString::fromUtf8(row.status));
        EXPECT_EQ(content.title, QString::fromUtf8(row.title));
        // Facts are compared as an ordered list of pairs, so the right facts in the wrong order
        // fail too.
        EXPECT_EQ(content.facts(), row.facts);
    }
}

// The texts a summary card shows, top to bottom: chip, title, then each fact's label and value.
QStringList supportSummaryTexts(const MembershipSupportRequestSummary &summary)
{
    QStringList texts;
    // findChildren follows the order of the parent's child list, so the texts match only if the
    // card adds its facts in the order the content gives them.
    const auto chips = summary.findChildren<MembershipSupportStatus *>();
    for (const MembershipSupportStatus *chip : chips)
        texts.append(chip->text());
    // The title is found by its object name, since the card holds other labels too. If it is
    // missing, the list comes out one short and the comparison fails.
    if (const auto *title = summary.findChild<QLabel *>(QStringLiteral("membership-support-summary-title")))
        texts.append(title->text());
    for (const MembershipFact *fact : summary.findChildren<MembershipFact *>())
        texts << fact->label() << fact->value();
    return texts;
}

// Writes the content in the order in which the function above reads the card, so that the two
// lists can be compared directly.
QStringList supportContentTexts(const MembershipSupportSummaryContent &content)
{
    QStringList texts { content.statusLabel, content.title };
    for (const auto &[label, value] : content.facts())
        texts << label << value;
    return texts;
}

TEST(MembershipSupportViewsTest, TheDetailsCardShowsTheContentAsPlainText)
{
    // An order id is server text: markup in it shows literally.
    const QString markup = QStringLiteral("<b>mo-7</b><img src=x>");
    const MembershipSupportSummaryContent content = MembershipSupportSummaryContent::of(
        supportViewsQuestion("sr-7", SupportStatus::needsInformation, SupportTopic::subscriptionManagement, markup));
    const MembershipSupportRequestSummary summary(content);
    EXPECT_EQ(supportSummaryTexts(summary), supportContentTexts(content));
    EXPECT_FALSE(summary.findChild<QPushButton *>()) << "no open action, no button";
    // text() gives back the raw string whatever the format, so the comparison above cannot tell
    // whether markup was rendered. By default a QLabel guesses whether its text is rich, so the
    // plain format has to be set on each label.
    for (const QLabel *label : summary.findChildren<QLabel *>()) {
        SCOPED_TRACE(label->text().toStdString());
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    }

    int opened = 0;
    const MembershipSupportRequestSummary openable(content, [&opened] { ++opened; });
    auto *open = openable.findChild<QPushButton *>();
    // Asserted, because the lines below use the button.
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), MembershipSupportRequestSummary::kOpenText);
    open->click();
    EXPECT_EQ(opened, 1);
}

// A history list of these questions on the list spine, painted by the delegate as the history screen paints it.
class MembershipSupportRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PagedStore::Options options;
        // One page holds all the questions, so the list is complete after a single load. The
        // request itself travels in the item's variant, with its id as the item's key.
        options.load = [this](PageRequest) -> QCoro::Task<PagedPage> {
            PagedPage page;
            for (const SupportRequest &request : questions)
                page.items.append(PagedItem { request.requestId, QVariant::fromValue(request) });
            co_return page;
        };
        store = std::make_shared<PagedStore>(std::move(options));
        model = std::make_unique<PagedListModel>(store, false);
        // A paged item holds just an id and a variant, so this function supplies what the roles
        // return, such as the content, the title and the accessible text.
        model->setItemData(&MembershipSupportRequestDelegate::itemData);
        view.setModel(model.get());
        // A view does not own its delegate, so the fixture keeps it as a member. Delegate and
        // model are declared before the view and so outlive it on teardown.
        view.setItemDelegate(&delegate);
        // Tall enough for both rows at once: the tests take their rectangles and click inside them
        // without scrolling.
        view.resize(440, 1600);
        store->start();
        // Rows must be loaded and laid out before a test asks for their rectangles, hence the wait
        // for the count and then, once shown, for the pending work to finish.
        testsupport::runUntil([this] { return store->count() == questions.size(); });
        view.show();
        testsupport::runUntilIdle();
    }

    // Asks the model for the row instead of using the item number, because the two need not be the
    // same.
    QModelIndex indexOf(qsizetype item) const { return model->index(model->rowOfItem(item), 0); }

    // The first question has an order and the second has none, which is what makes their heights
    // differ.
    const QList<SupportRequest> questions {
        supportViewsQuestion("sr-1", SupportStatus::received, SupportTopic::paymentDelivery, QStringLiteral("mo-1")),
        supportViewsQuestion("sr-2", SupportStatus::replied, SupportTopic::refund),
    };
    std::shared_ptr<PagedStore> store;
    std::unique_ptr<PagedListModel> model;
    MembershipSupportRequestDelegate delegate;
    QListView view;
};

TEST_F(MembershipSupportRowsTest, EachRowPaintsTheContentTheDetailsCardShows)
{
    for (qsizetype item = 0; item < questions.size(); ++item) {
        SCOPED_TRACE(item);
        const QModelIndex index = indexOf(item);
        const auto content = index.data(MembershipSupportRequestDelegate::kContentRole).value<MembershipSupportSummaryContent>();
        // Compared with content made afresh from the request, so a value lost or changed on the
        // way through the store and model shows up here.
        EXPECT_EQ(content, MembershipSupportSummaryContent::of(questions.at(item)));
        EXPECT_EQ(index.data(Qt::DisplayRole).toString(), content.title);
        EXPECT_TRUE(index.data(Qt::AccessibleTextRole).toString().contains(content.requestId));
        // One line pair per fact, and the row is as tall as its card.
        const MembershipSupportRequestDelegate::Layout layout = MembershipSupportRequestDelegate::layoutFor(view.visualRect(index), content);
        EXPECT_EQ(layout.factLabels.size(), content.facts().size());
        EXPECT_GT(view.visualRect(index).height(), layout.card.height());
    }
    // The question about an order has one fact more, so its row is taller.
    EXPECT_GT(view.visualRect(indexOf(0)).height(), view.visualRect(indexOf(1)).height());
}

TEST_F(MembershipSupportRowsTest, OnlyTheRowsButtonOpensItsQuestion)
{
    QSignalSpy opened(&delegate, &MembershipSupportRequestDelegate::openRequested);
    const QModelIndex index = indexOf(1);
    const auto content = index.data(MembershipSupportRequestDelegate::kContentRole).value<MembershipSupportSummaryContent>();
    // The layout is computed from the row's rectangle in the viewport, so the title and button
    // come out in the coordinates the mouse events use.
    const MembershipSupportRequestDelegate::Layout layout = MembershipSupportRequestDelegate::layoutFor(view.visualRect(index), content);
    // Two near misses, the left mouse button on the title and the right one on the open button;
    // neither may send the signal.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, layout.title.center());
    QTest::mouseClick(view.viewport(), Qt::RightButton, Qt::NoModifier, layout.button.center());
    EXPECT_EQ(opened.count(), 0);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, layout.button.center());
    // Asserted before the argument is read, because at(0) needs a recorded signal. One click sends
    // one signal, carrying the request id of the second question.
    ASSERT_EQ(opened.count(), 1);
    EXPECT_EQ(opened.at(0).at(0).toString(), QStringLiteral("sr-2"));
}

} // namespace
