/*
 * Turns a booking, or the lists of payments, refunds and changes that belong to it, into widgets
 * built once from their content; a later change of the data needs a new widget. The titled panels
 * start from headedPanel, which the builders then fill in reading order, while the changes list
 * puts each item in a panel of its own. The text helpers map records to a title and subtitle, and
 * PanelRecordRow lays those two strings out and makes the row clickable. Data flows from record to
 * text to row; control comes back through the handlers, which are copied into the rows and buttons
 * and get the record's id.
 */
#include "components/companion/companion_booking_sections_panels.h"

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"
#include "api/companion/companion_labels.h"
#include "api/companion/companion_page.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_booking_sections.h"
#include "components/companion/companion_booking_sections_style.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_order_state_lines.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shortens access to the shared style; the reference stays valid for the whole run, so callers may
// keep it.
const CompanionBookingSectionsStyle &panelStyle()
{
    return CompanionBookingSectionsStyle::standard();
}

// A row of a records panel: title over subtitle, a trailing button or chevron; a click anywhere opens it.
class PanelRecordRow final : public QWidget {
public:
    // texts holds the title, then the subtitle; a shorter list is fine because value() yields an
    // empty string for a missing index. open is called without a test for empty, so it has to hold
    // something callable.
    PanelRecordRow(const QStringList &texts, const QString &button, std::function<void()> open, const QString &key)
        : m_open(std::move(open))
    {
        const CompanionBookingSectionsStyle &style = panelStyle();
        setObjectName(key);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        column->addWidget(companionBookingText(texts.value(0), style.body, key + QStringLiteral("-title")));
        // Without a subtitle no label is made, so no blank line or extra spacing is left: a refund
        // with an empty reason shows its title alone.
        if (!texts.value(1).isEmpty())
            column->addWidget(companionBookingText(texts.value(1), style.small, key + QStringLiteral("-subtitle")));
        // The text column takes the spare width, which keeps the button or chevron at the right
        // edge.
        row->addLayout(column, 1);
        // A caller passing a button text gets a real button, as the payments do; refunds and
        // changes pass none and get a chevron, which is only a hint that the row itself can be
        // clicked.
        if (!button.isEmpty()) {
            auto *open = new QPushButton(button);
            open->setObjectName(key + QStringLiteral("-open"));
            NuvoTheme::setButtonKind(open, NuvoButtonKind::Text);
            // The button handles its own mouse click, so the row's release handler does not open
            // the record a second time.
            QObject::connect(open, &QPushButton::clicked, this, [this] { m_open(); });
            row->addWidget(open, 0, Qt::AlignVCenter);
        } else {
            auto *chevron = new NuvoLabel;
            // The pixmap is made for the device pixel ratio read here, so the icon keeps its
            // logical size and is not scaled up on a dense screen.
            chevron->setPixmap(NuvoIcons::pixmap(NuvoIconShape::ChevronRight, style.small.color, style.rowIconSize, devicePixelRatioF()));
            row->addWidget(chevron, 0, Qt::AlignVCenter);
        }
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Acts on release, like a button: dragging out of the row before letting go cancels the
        // click, and other mouse buttons do nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    std::function<void()> m_open;
};

// One cost as label and amount: side by side with costGap between them, or, when compact, stacked
// with 4 px. Both forms add the same two labels in the same order, so only the layout's direction,
// gap and alignment differ.
QWidget *costRow(const CompanionBookingCost &cost, bool compact)
{
    const CompanionBookingSectionsStyle &style = panelStyle();
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("booking-cost"));
    // The two layout classes have no common pointer type for the conditional to pick by itself,
    // hence the cast of one branch to their base.
    QBoxLayout *layout = compact ? static_cast<QBoxLayout *>(new QVBoxLayout(row)) : new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(compact ? 4 : style.costGap);
    layout->addWidget(companionBookingText(cost.label, style.body, QStringLiteral("booking-cost-label")), 1);
    QLabel *amount = companionBookingText(cost.amountText(), cost.emphasised ? style.emphasisedAmount : style.body,
        QStringLiteral("booking-cost-amount"));
    // An amount must not break across lines. With wrapping off and a Minimum policy it keeps at
    // least its natural width, and the label beside it wraps instead.
    amount->setWordWrap(false);
    amount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    amount->setAlignment(compact ? Qt::AlignLeft : Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(amount, 0);
    return row;
}

// Common start of the titled panels: the key becomes the object name and the title is the first
// view, so whatever a caller adds stands below it. No parent is given, so the widget has to be
// placed by whoever receives it.
CompanionPanel *headedPanel(const QString &title, const QString &key)
{
    auto *panel = new CompanionPanel;
    panel->setObjectName(key);
    panel->addView(companionSectionTitle(title));
    return panel;
}

} // namespace

// The choice between income and cost rows lies in CompanionBookingFees::of, not here: this adds
// whatever is filled, the income first, and would show both if both were set.
QWidget *companionBookingFeePanel(const CompanionBooking &booking, bool compact)
{
    const CompanionBookingFees fees = CompanionBookingFees::of(booking);
    CompanionPanel *panel = headedPanel(QStringLiteral("费用明细"), QStringLiteral("booking-fees"));
    if (!fees.providerIncome.isEmpty())
        panel->addView(companionBookingText(fees.providerIncome, panelStyle().body, QStringLiteral("booking-provider-income")));
    for (const CompanionBookingCost &cost : fees.rows)
        panel->addView(costRow(cost, compact));
    return panel;
}

QWidget *companionBookingMeetingPanel(const CompanionBooking &booking, std::function<void()> messages)
{
    const CompanionBookingSectionsStyle &style = panelStyle();
    CompanionPanel *panel = headedPanel(QStringLiteral("集合与联系"), QStringLiteral("booking-meeting"));
    // The table points at the booking's own strings instead of copying them, which holds because
    // it is used up before the function returns. A further contact line needs only another pair
    // here.
    const std::pair<const char *, const QString *> lines[] = { { "服务人员：", &booking.providerName },
        { "现场联系人：", &booking.contactName }, { "联系电话：", &booking.contactPhone } };
    // An empty value drops its whole line, so a label never stands without a name or number behind
    // it.
    for (const auto &[label, value] : lines)
        if (!value->isEmpty())
            panel->addView(companionBookingText(QString::fromUtf8(label) + *value, style.body, QStringLiteral("booking-meeting-line")));
    // The hint and the button belong together: without the permission neither appears, and the
    // panel ends with the contact lines.
    if (booking.can(QStringLiteral("messages"))) {
        panel->addView(companionBookingText(QStringLiteral("请在服务沟通中确认集合位置和到达安排。"), style.small));
        auto *button = new QPushButton(QStringLiteral("服务沟通"));
        button->setObjectName(QStringLiteral("booking-messages"));
        button->setIcon(NuvoIcons::icon(NuvoIconShape::ChatBubble, style.accent, 18));
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Outlined);
        // The handler is captured by value because the click comes long after this function has
        // returned. An empty handler is allowed here and makes the click do nothing.
        QObject::connect(button, &QPushButton::clicked, button, [messages] {
            if (messages)
                messages();
        });
        panel->addView(button);
    }
    return panel;
}

// Empty rules leave out only their text; the booking number is added in either case, so the panel
// has content below its title.
QWidget *companionBookingRulesPanel(const CompanionBooking &booking)
{
    CompanionPanel *panel = headedPanel(QStringLiteral("服务与退改规则"), QStringLiteral("booking-rules"));
    if (!booking.rules.isEmpty())
        panel->addView(companionBookingText(booking.rules, panelStyle().body, QStringLiteral("booking-rules-text")));
    panel->addView(companionBookingText(QStringLiteral("预约编号 ") + booking.id, panelStyle().small, QStringLiteral("booking-number")));
    return panel;
}

// The comparison is exact and case-sensitive, so "WECHAT" or an empty channel ends at the last
// text instead of being taken for a known one.
QString companionPaymentChannelLabel(const QString &channel)
{
    if (channel == QLatin1String("wechat"))
        return QStringLiteral("微信支付");
    if (channel == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    return QStringLiteral("支付渠道待核验");
}

// An attempt with a changeId is marked as a price difference in the subtitle: for "alipay" the
// title starts with "支付宝 · " and the subtitle ends with " · 行程变更差额". The order title, subtitle is
// what PanelRecordRow expects.
QStringList companionPaymentRowTexts(const CompanionPayment &attempt)
{
    QString subtitle = companionPaymentStatus(attempt.status);
    if (attempt.changeId)
        subtitle += QStringLiteral(" · 行程变更差额");
    return { companionPaymentChannelLabel(attempt.channel) + QStringLiteral(" · ") + companionMoney(attempt.amountMinor), subtitle };
}

// The status stands in the title here, unlike in a payment row, because the subtitle is taken by
// the reason, which may be empty.
QStringList companionRefundRowTexts(const CompanionRefund &refund)
{
    return { companionMoney(refund.amountMinor) + QStringLiteral(" · ") + companionRefundStatus(refund.status), refund.reason };
}

// Looks the code up in a small table, so "ready" gives "待购买人确认生效". A status not listed, the empty
// one included, falls through to the neutral last text; a new status needs a pair here to be
// named.
QString companionChangeStatusText(const QString &status)
{
    static const std::pair<const char *, const char *> labels[] = { { "pending", "等待双方确认" },
        { "ready", "待购买人确认生效" }, { "committed", "变更已生效" }, { "rejected", "变更已拒绝" },
        { "cancelled", "变更已取消" }, { "expired", "变更已过期" } };
    for (const auto &[code, label] : labels)
        if (status == QLatin1String(code))
            return QString::fromUtf8(label);
    return QStringLiteral("变更状态待核验");
}

// The subtitle joins the start and the length, so 90 minutes reads as the time followed by " ·
// 90分钟"; the length is not turned into hours.
QStringList companionChangeRowTexts(const CompanionChange &change)
{
    return { QStringLiteral("行程变更 · ") + companionChangeStatusText(change.status),
        companionTime(change.startAt) + QStringLiteral(" · ") + QString::number(change.durationMinutes) + QStringLiteral("分钟") };
}

// An empty list still gives the titled panel, so a caller wanting no empty panel has to test the
// list first.
QWidget *companionBookingPaymentsPanel(const QList<CompanionPayment> &attempts, CompanionOpenRecord open)
{
    CompanionPanel *panel = headedPanel(QStringLiteral("付款记录"), QStringLiteral("booking-payments"));
    for (const CompanionPayment &attempt : attempts) {
        // The id is copied for the click handler, since the list is only borrowed and may be gone
        // when the row is clicked.
        const QString id = attempt.id;
        panel->addView(new PanelRecordRow(companionPaymentRowTexts(attempt), QStringLiteral("查看详情"), [open, id] { open(id); },
            QStringLiteral("booking-payment")));
    }
    return panel;
}

QWidget *companionBookingRefundsPanel(const QList<CompanionRefund> &refunds, CompanionOpenRecord open)
{
    CompanionPanel *panel = headedPanel(QStringLiteral("退款进度"), QStringLiteral("booking-refunds"));
    for (const CompanionRefund &refund : refunds) {
        const QString id = refund.id;
        panel->addView(new PanelRecordRow(companionRefundRowTexts(refund), {}, [open, id] { open(id); }, QStringLiteral("booking-refund")));
    }
    return panel;
}

// Reads only the items of the page and keeps their order. Without items the result is an empty
// widget, not null, so it can be placed without a test.
QWidget *companionBookingChangesList(const CompanionPage<CompanionChange> &changes, CompanionOpenRecord open)
{
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("booking-changes"));
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const CompanionChange &change : changes.items) {
        const QString id = change.id;
        auto *panel = new CompanionPanel;
        panel->setObjectName(QStringLiteral("booking-change"));
        panel->addView(new PanelRecordRow(companionChangeRowTexts(change), {}, [open, id] { open(id); }, QStringLiteral("booking-change-row")));
        auto *button = new QPushButton(QStringLiteral("查看变更详情"));
        button->setObjectName(QStringLiteral("booking-change-open"));
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        // A second way to the same record: the row above and this button both call open with the
        // same id.
        QObject::connect(button, &QPushButton::clicked, button, [open, id] { open(id); });
        panel->addView(button);
        column->addWidget(panel);
    }
    return list;
}

QWidget *companionBookingReviewPanel(const CompanionBooking &booking)
{
    CompanionPanel *panel = headedPanel(QStringLiteral("本单评价"), QStringLiteral("booking-review"));
    // A booking without a review yields the title alone; the test also guards the dereference.
    if (booking.review)
        panel->addView(companionReviewContent(*booking.review));
    return panel;
}

// Events appear in the order the booking holds them, with no sorting here. Time and text share one
// label, split by a line break, so they keep one style and stay together.
QWidget *companionBookingTimelinePanel(const CompanionBooking &booking)
{
    CompanionPanel *panel = headedPanel(QStringLiteral("预约记录"), QStringLiteral("booking-timeline"));
    for (const CompanionTimelineEvent &event : booking.events)
        panel->addView(companionBookingText(companionTime(event.createdAt) + QLatin1Char('\n') + event.text, panelStyle().muted,
            QStringLiteral("booking-event")));
    return panel;
}
