/*
 * Builds the detail page of one payment, refund or dispute belonging to a booking.
 * companionOrderRecordContent() chooses the kind and lets one of three helpers add a hero, an
 * information panel and an explanation panel to a shared column, then appends the order panel.
 * Status strings pass through small mapping functions that give tone and wording, with a cautious
 * default for values they do not know. Button clicks go back to the caller through the callbacks
 * in CompanionOrderRecordActions.
 */
#include "components/companion/companion_order_record_views.h"

#include "api/companion/companion_labels.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/companion/companion_benefit_views.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_record_field.h"
#include "components/companion/companion_style.h"
#include "constants/theme/nuvo_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Icon size in pixels; the disc behind it adds 24, which makes it 80 across.
constexpr int kRecordHeroIcon = 56;

QColor recordToneColor(CompanionRecordTone tone)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // Without a default label the compiler can warn when a tone is added. Neutral leaves the
    // switch and shares the grey return with any value outside the enumeration.
    switch (tone) {
    case CompanionRecordTone::success:
        return style.accent;
    case CompanionRecordTone::warning:
        return style.amber;
    case CompanionRecordTone::neutral:
        break;
    }
    return style.grey;
}

QWidget *recordNote(const QString &text, const QString &key = {})
{
    return companionBenefitText(text, 13, 400, CompanionStyle::standard().cardLine.color, key);
}

QWidget *recordDivider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(1);
    // The style sheet replaces the native look of the HLine frame, leaving a flat strip one pixel
    // high.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(CompanionStyle::standard().surfaceBorder.name()));
    return line;
}

QPushButton *recordButton(const QString &text, const QString &key, NuvoButtonKind kind, NuvoIconShape icon)
{
    auto *button = new QPushButton(text);
    button->setObjectName(key);
    NuvoTheme::setButtonKind(button, kind);
    // Filled buttons take a white icon to stand out from their background; the other kinds use the
    // accent colour.
    const QColor color = kind == NuvoButtonKind::Filled ? QColor(Qt::white) : CompanionStyle::standard().accent;
    button->setIcon(NuvoIcons::icon(icon, color, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A time that is not set adds no field at all, so callers can pass every optional time without
// checking it first.
void addTimeField(CompanionPanel *panel, const QString &label, const std::optional<Instant> &at)
{
    if (at)
        panel->addView(new CompanionRecordField(label, companionTime(at)));
}

// Returns a panel that already has its title but no parent yet. Callers fill it and then add it to
// the column, which takes it over.
CompanionPanel *recordPanel(const QString &title, const QString &key)
{
    auto *panel = new CompanionPanel;
    panel->setObjectName(key);
    panel->addView(companionSectionTitle(title));
    return panel;
}

void addPaymentViews(QVBoxLayout *column, const CompanionPayment &payment, const CompanionBooking &booking,
    const CompanionOrderRecordActions &actions)
{
    // The payment status functions compare against upper-case names, so the status is normalised
    // once here and reused for label, tone and explanation.
    const QString status = payment.status.toUpper();
    column->addWidget(new CompanionRecordHero(companionPaymentStatus(status), NuvoIconShape::PaymentCard,
        payment.amountMinor, companionPaymentTone(status)));
    CompanionPanel *info = recordPanel(QStringLiteral("付款信息"), QStringLiteral("companion-record-payment"));
    info->addView(new CompanionRecordField(QStringLiteral("付款编号"), payment.id));
    info->addView(new CompanionRecordField(QStringLiteral("支付渠道"), companionChannelLabel(payment.channel)));
    // An empty change id counts as none. The flag covers both the fee type and the id field below,
    // and it makes the dereference there valid.
    const bool change = payment.changeId.has_value() && !payment.changeId->isEmpty();
    info->addView(new CompanionRecordField(
        QStringLiteral("费用类型"), change ? QStringLiteral("行程变更差额") : QStringLiteral("预约服务费用")));
    if (change)
        info->addView(new CompanionRecordField(QStringLiteral("变更编号"), *payment.changeId));
    addTimeField(info, QStringLiteral("创建时间"), payment.createdAt);
    addTimeField(info, QStringLiteral("支付时间"), payment.paidAt);
    addTimeField(info, QStringLiteral("更新时间"), payment.updatedAt);
    addTimeField(info, QStringLiteral("付款有效期"), payment.expiresAt);
    column->addWidget(info);

    // Decides both the wording and whether the check button exists. The two must agree, because
    // the explanation for a pending scheduled payment points the reader to the button below it.
    const bool scheduled = booking.workflow == QLatin1String("scheduled_service_v1");
    CompanionPanel *result = recordPanel(QStringLiteral("结果说明"), QStringLiteral("companion-record-result"));
    result->addView(recordNote(companionPaymentExplanation(status, scheduled), QStringLiteral("companion-record-explanation")));
    if (!scheduled) {
        result->addView(recordNote(QStringLiteral("当前版本仅支持查看此类订单的付款记录，暂不支持主动核对付款结果。")));
    } else {
        QPushButton *check = recordButton(actions.querying ? QStringLiteral("正在核对") : QStringLiteral("核对付款结果"),
            QStringLiteral("companion-record-query"), NuvoButtonKind::Filled, NuvoIconShape::Refresh);
        // Disabled while a check is running, so a second click cannot start another.
        check->setEnabled(!actions.querying);
        if (actions.querying) {
            // The spinner takes the icon's place. The layout set on the button merely positions it
            // at the left edge, over the area the button paints itself.
            check->setIcon(QIcon());
            auto *row = new QHBoxLayout(check);
            row->setContentsMargins(16, 0, 0, 0);
            row->addWidget(new NuvoSpinner(18, 2.0, Qt::white), 0, Qt::AlignLeft | Qt::AlignVCenter);
            row->addStretch(1);
        }
        // Copied, because the lambda runs on a later click, when the actions reference may no
        // longer be valid.
        const std::function<void()> query = actions.queryPayment;
        // The callback is optional; calling an empty std::function would throw. Using the button
        // as context ends the connection together with it.
        QObject::connect(check, &QPushButton::clicked, check, [query] {
            if (query)
                query();
        });
        result->addView(check);
    }
    column->addWidget(result);
}

// Follows the order of the payment page, but the way back to the original payment depends on the
// refund carrying its id. Without one, both the id field and the button are left out.
void addRefundViews(QVBoxLayout *column, const CompanionRefund &refund, const CompanionOrderRecordActions &actions)
{
    const QString status = refund.status.toUpper();
    column->addWidget(new CompanionRecordHero(
        companionRefundStatus(status), NuvoIconShape::Coin, refund.amountMinor, companionRefundTone(status)));
    CompanionPanel *info = recordPanel(QStringLiteral("退款信息"), QStringLiteral("companion-record-refund"));
    info->addView(new CompanionRecordField(QStringLiteral("退款编号"), refund.id));
    // Folds a missing id and an empty one into the same case, so a single isEmpty() test serves
    // the field here and the button further down.
    const QString paymentId = refund.paymentId.value_or(QString());
    if (!paymentId.isEmpty())
        info->addView(new CompanionRecordField(QStringLiteral("原付款编号"), paymentId));
    // Tested before the label is made, since companionChannelLabel() would turn an empty channel
    // into the text for one still to be verified.
    if (refund.channel && !refund.channel->isEmpty())
        info->addView(new CompanionRecordField(QStringLiteral("原支付渠道"), companionChannelLabel(*refund.channel)));
    addTimeField(info, QStringLiteral("创建时间"), refund.createdAt);
    addTimeField(info, QStringLiteral("更新时间"), refund.updatedAt);
    // The divider and heading belong to the reason and disappear with it, so no heading stands
    // over an empty space.
    if (!refund.reason.isEmpty()) {
        info->addView(recordDivider());
        info->addView(companionBenefitText(QStringLiteral("退款说明"), 14, 600, CompanionStyle::standard().cardTitle.color));
        info->addView(companionBenefitText(refund.reason, 14, 400, CompanionStyle::standard().cardTitle.color,
            QStringLiteral("companion-record-reason")));
    }
    if (!paymentId.isEmpty()) {
        QPushButton *open = recordButton(QStringLiteral("查看原付款记录"), QStringLiteral("companion-record-open-payment"),
            NuvoButtonKind::Text, NuvoIconShape::Note);
        // Callback and id are both captured by value for the later click, as neither the actions
        // nor the refund is sure to live as long as the button.
        const std::function<void(const QString &)> openPayment = actions.openPayment;
        QObject::connect(open, &QPushButton::clicked, open, [openPayment, paymentId] {
            if (openPayment)
                openPayment(paymentId);
        });
        // Added to the column directly to pass an alignment, which keeps the button at its natural
        // width instead of stretching it across the panel.
        info->column()->addWidget(open, 0, Qt::AlignLeft);
    }
    column->addWidget(info);
    CompanionPanel *result = recordPanel(QStringLiteral("处理说明"), QStringLiteral("companion-record-result"));
    result->addView(recordNote(companionRefundExplanation(status), QStringLiteral("companion-record-explanation")));
    column->addWidget(result);
}

// Uses the dispute's status as it comes, without changing case, because the comparisons for
// disputes are in lower case. The booking is needed just for the viewer's role.
void addDisputeViews(QVBoxLayout *column, const CompanionDispute &dispute, const CompanionBooking &booking)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // Passing no amount leaves the hero with its icon and label alone.
    column->addWidget(new CompanionRecordHero(
        dispute.statusLabel(), NuvoIconShape::SupportAgent, std::nullopt, companionDisputeTone(dispute.status)));
    CompanionPanel *info = recordPanel(QStringLiteral("申请信息"), QStringLiteral("companion-record-dispute"));
    info->addView(new CompanionRecordField(QStringLiteral("售后编号"), dispute.id));
    addTimeField(info, QStringLiteral("申请时间"), dispute.createdAt);
    addTimeField(info, QStringLiteral("更新时间"), dispute.updatedAt);
    info->addView(recordDivider());
    info->addView(companionBenefitText(QStringLiteral("申请说明"), 14, 600, style.cardTitle.color));
    // Unlike a refund's reason, a missing one is stated in words, so the heading above it always
    // has text below.
    info->addView(companionBenefitText(dispute.reason.isEmpty() ? QStringLiteral("当前记录未提供申请说明。") : dispute.reason,
        14, 400, style.cardTitle.color, QStringLiteral("companion-record-reason")));
    column->addWidget(info);

    CompanionPanel *progress = recordPanel(QStringLiteral("处理进度"), QStringLiteral("companion-record-result"));
    // The resolution text is shown whatever the state. An open dispute adds the note that it is
    // being examined; a closed one gets a substitute note if it has no resolution text.
    if (!dispute.resolutionText.isEmpty())
        progress->addView(companionBenefitText(
            dispute.resolutionText, 14, 400, style.cardTitle.color, QStringLiteral("companion-record-resolution")));
    if (dispute.isOpen())
        progress->addView(recordNote(QStringLiteral("平台正在核实，请保留服务沟通和履约材料。处理结果会在此更新。")));
    else if (dispute.resolutionText.isEmpty())
        progress->addView(recordNote(QStringLiteral("当前记录暂未提供处理说明，请刷新查看最新结果。")));
    // The ruled amount is shown to the buyer alone, and just for a resolved dispute that carries
    // an amount. A present amount of 0 passes this test, because the optional is checked and not
    // its value.
    if (booking.viewerRole == QLatin1String("buyer") && dispute.status == QLatin1String("resolved") && dispute.refundMinor) {
        progress->addView(recordDivider());
        progress->addView(new CompanionRecordField(QStringLiteral("裁定退款金额"), companionMoney(*dispute.refundMinor)));
        // An amount of 0 reads as no refund arranged. From 1 upwards the note says that a ruling
        // does not mean the money has arrived and refers to the refund records.
        progress->addView(recordNote(*dispute.refundMinor < 1 ? QStringLiteral("本次处理未安排退款。")
                                                              : QStringLiteral("裁定不代表退款已到账；到账结果请查看订单中的退款记录。")));
    }
    column->addWidget(progress);
}

} // namespace

// Matches exact lower-case names. Anything else, such as an empty string or "WECHAT", is shown as
// a channel still to be verified instead of as a raw value.
QString companionChannelLabel(const QString &channel)
{
    if (channel == QLatin1String("wechat"))
        return QStringLiteral("微信支付");
    if (channel == QLatin1String("alipay"))
        return QStringLiteral("支付宝");
    return QStringLiteral("支付渠道待核验");
}

// Expects an upper-case status, as addPaymentViews() passes it. The scheduled flag changes the
// text for PENDING and UNKNOWN alone.
QString companionPaymentExplanation(const QString &status, bool scheduled)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS") || status == QLatin1String("PAID"))
        return QStringLiteral("本笔付款已由平台核验。订单是否生效及后续退款情况，请返回订单查看。");
    if (status == QLatin1String("CLOSED"))
        return QStringLiteral("本笔付款已关闭。如仍需预约，请返回订单查看当前可进行的操作。");
    if (status == QLatin1String("FAILED"))
        return QStringLiteral("本笔付款失败，是否需要重试请以订单页面为准。");
    if (status == QLatin1String("CREATED"))
        return QStringLiteral("已创建付款记录。实际支付结果以平台向支付渠道核验后的状态为准。");
    if (status == QLatin1String("PENDING") || status == QLatin1String("UNKNOWN"))
        return scheduled ? QStringLiteral("支付渠道结果仍待核验，请勿重复付款。可在下方主动核对结果。")
                         : QStringLiteral("支付渠道结果仍待核验，请勿重复付款。请刷新查看平台记录或联系平台核验。");
    // Also reached by an empty status, so an unknown value is never worded as success or failure.
    return QStringLiteral("当前付款状态尚未确认，请核对结果后再处理订单。");
}

// Expects an upper-case status too. Each text separates what is recorded from money that has
// arrived; SUCCEEDED and SUCCESS alone say the channel confirmed the refund.
QString companionRefundExplanation(const QString &status)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS"))
        return QStringLiteral("支付渠道已确认本笔退款成功，可结合原支付渠道的账单核对。");
    if (status == QLatin1String("FAILED"))
        return QStringLiteral("本笔退款失败，需由平台继续处理。本页不会发起重复退款，后续结果请刷新查看。");
    if (status == QLatin1String("RETRIED"))
        return QStringLiteral("平台已创建后续退款单，请返回订单查看新的退款记录；本笔记录本身不代表到账。");
    if (status == QLatin1String("UNKNOWN"))
        return QStringLiteral("退款结果仍在核验中，当前不能确认已到账。");
    // Statuses without a text of their own, PENDING among them, get this general statement.
    return QStringLiteral("退款按支付渠道及平台处理结果更新，裁定退款或提交退款申请均不等于已到账。");
}

// Takes the status in upper case: "PAID" gives success, while "paid" would fall through to
// neutral. CREATED, FAILED and CLOSED are neutral as well.
CompanionRecordTone companionPaymentTone(const QString &status)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS") || status == QLatin1String("PAID"))
        return CompanionRecordTone::success;
    if (status == QLatin1String("UNKNOWN") || status == QLatin1String("PENDING"))
        return CompanionRecordTone::warning;
    return CompanionRecordTone::neutral;
}

// Differs from payments in two places: a FAILED refund is a warning, as the platform still has to
// act on it, and PENDING is neutral.
CompanionRecordTone companionRefundTone(const QString &status)
{
    if (status == QLatin1String("SUCCEEDED") || status == QLatin1String("SUCCESS"))
        return CompanionRecordTone::success;
    if (status == QLatin1String("UNKNOWN") || status == QLatin1String("FAILED"))
        return CompanionRecordTone::warning;
    return CompanionRecordTone::neutral;
}

// Compares the lower-case status directly. Both states that await a decision are warnings, and
// those not named here are neutral.
CompanionRecordTone companionDisputeTone(const QString &status)
{
    if (status == QLatin1String("resolved"))
        return CompanionRecordTone::success;
    if (status == QLatin1String("open") || status == QLatin1String("review_pending"))
        return CompanionRecordTone::warning;
    return CompanionRecordTone::neutral;
}

// Puts the tinted disc, the status label and an optional amount in one centred column. The tone's
// colour is used for disc, icon and label, while the amount keeps the card title colour.
CompanionRecordHero::CompanionRecordHero(
    const QString &label, NuvoIconShape icon, std::optional<qint64> amountMinor, CompanionRecordTone tone, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_tone(tone)
{
    setObjectName(QStringLiteral("companion-record-hero"));
    const QColor color = recordToneColor(tone);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 16, 0, 12);
    column->setSpacing(8);
    auto *disc = new NuvoLabel;
    disc->setFixedSize(kRecordHeroIcon + 24, kRecordHeroIcon + 24);
    disc->setAlignment(Qt::AlignCenter);
    QColor fill = color;
    fill.setAlphaF(0.12);
    // HexArgb carries the 12 % alpha into the style sheet; plain name() would drop it and give a
    // solid disc. The radius is half the size, 40 for 80, which makes the square a circle.
    disc->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(fill.name(QColor::HexArgb)).arg((kRecordHeroIcon + 24) / 2));
    // Rendered for the device pixel ratio at construction, so the icon is sharp on scaled
    // displays.
    disc->setPixmap(NuvoIcons::pixmap(icon, color, kRecordHeroIcon, devicePixelRatioF()));
    column->addWidget(disc, 0, Qt::AlignHCenter);
    auto *text = new NuvoLabel(label);
    text->setObjectName(QStringLiteral("companion-record-hero-label"));
    text->setAlignment(Qt::AlignHCenter);
    QFont font = text->font();
    font.setPixelSize(CompanionStyle::standard().recordHeroTextSize);
    font.setWeight(QFont::DemiBold);
    text->setFont(font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, color);
    text->setPalette(palette);
    column->addWidget(text);
    // Checks that an amount is present, not that it is above zero, so an amount of 0 is still
    // shown.
    if (amountMinor) {
        auto *amount = new CompanionBenefitAmount(companionMoney(*amountMinor), 32, CompanionStyle::standard().cardTitle.color, Qt::AlignHCenter);
        amount->setObjectName(QStringLiteral("companion-record-hero-amount"));
        column->addWidget(amount);
    }
}

// Returns a widget without a parent, which the caller has to place or delete. The record is read
// while building; later clicks rely on the copies the buttons hold.
QWidget *companionOrderRecordContent(const CompanionOrderRecord &record, const CompanionOrderRecordActions &actions)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("companion-order-record"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(6);
    // The first part present wins, in the order payment, refund, dispute. If none is set, the page
    // still shows the order panel.
    if (record.payment)
        addPaymentViews(column, *record.payment, record.booking, actions);
    else if (record.refund)
        addRefundViews(column, *record.refund, actions);
    else if (record.dispute)
        addDisputeViews(column, *record.dispute, record.booking);

    CompanionPanel *order = recordPanel(QStringLiteral("所属订单"), QStringLiteral("companion-record-order"));
    // A dispute's page leaves the product title out and identifies the order by its number, and by
    // its service time if one is set.
    if (!record.dispute)
        order->addView(companionBenefitText(
            record.booking.productTitle.isEmpty() ? QStringLiteral("服务订单") : record.booking.productTitle, 15, 600,
            CompanionStyle::standard().cardTitle.color, QStringLiteral("companion-record-order-title")));
    order->addView(new CompanionRecordField(QStringLiteral("订单编号"), record.booking.id));
    if (record.booking.startAt)
        order->addView(new CompanionRecordField(QStringLiteral("服务时间"), companionTime(record.booking.startAt)));
    column->addWidget(order);
    // Takes up the spare height, so the panels stay together at the top instead of spreading over
    // a tall page.
    column->addStretch(1);
    return content;
}
