/*
 * Builds and paints the pieces of the companion benefits screens, from labels and shrinking
 * amounts to a coupon ticket, a points card, invitation steps, a gift picture and ledger rows. The
 * ticket, points card, steps and breakpoint box share one pattern: the constructor builds the
 * children and a first arrangement, then resizeEvent compares the width with a breakpoint
 * multiplied by benefitTextScale and switches between row and column only when the answer changes.
 * Card backgrounds are drawn in paintEvent, beneath the child widgets. The ledger delegate's paint
 * and sizeHint depend on the same row measures.
 */
#include "components/companion/companion_benefit_views.h"

#include "api/companion/companion_benefit_item.h"
#include "components/common/nuvo_label.h"
#include "components/companion/companion_blocks.h"
#include "components/companion/companion_formats.h"
#include "components/companion/companion_style.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_css.h"
#include "stores/paging/paged_list_model.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>

namespace {

// The ratio of a 14 px font's scaled size to 14: the breakpoints grow with the user's text size.
qreal benefitTextScale(const QWidget *widget)
{
    // pixelSize() is -1 for a font set in points, which counts as scale 1. Smaller fonts do not
    // lower a breakpoint either: 12 px still gives 1, while 21 px gives 1.5 and turns a 300 px
    // breakpoint into 450.
    return qMax<qreal>(1.0, widget->font().pixelSize() > 0 ? widget->font().pixelSize() / 14.0 : 1.0);
}

// A gold coin: the disc, a lighter ring 2 px wide and a darker bar across its middle.
void benefitPaintCoin(QPainter &painter, QPointF centre, qreal radius, qreal ringRadius, QSizeF bar)
{
    const CompanionStyle &style = CompanionStyle::standard();
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.coinFill);
    painter.drawEllipse(centre, radius, radius);
    // The pen is centred on the circle, so a ring radius of 15 covers 14 to 16 and must stay at
    // least 1 px inside the disc's radius.
    painter.setPen(QPen(style.coinRing, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, ringRadius, ringRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.coinBar);
    painter.drawRect(QRectF(centre.x() - bar.width() / 2, centre.y() - bar.height() / 2, bar.width(), bar.height()));
    painter.restore();
}

} // namespace

// The label is returned without a parent, so the caller has to put it in a layout or set its
// parent. Callers may rely on it being a QLabel: CompanionInvitationSteps::arrange casts it back
// to one.
QWidget *companionBenefitText(const QString &text, int pixelSize, int weight, const QColor &color, const QString &key)
{
    auto *label = new NuvoLabel(text);
    // A QLabel left on its automatic format would read text that looks like HTML as rich text;
    // here such marks are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    if (!key.isEmpty())
        label->setObjectName(key);
    return label;
}

QWidget *companionBenefitText(const QString &text, const NuvoTextStyle &style, const QString &key)
{
    return companionBenefitText(text, style.pixelSize(), style.weight(), style.color, key);
}

CompanionBenefitAmount::CompanionBenefitAmount(
    QString text, int pixelSize, QColor color, Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_pixelSize(pixelSize)
    , m_color(std::move(color))
    , m_alignment(alignment)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(m_text);
}

// Asks for the full, unshrunk size, measured in the same semi-bold weight that paintEvent uses,
// with 2 px to spare each way.
QSize CompanionBenefitAmount::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(m_pixelSize);
    f.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(f);
    return { metrics.horizontalAdvance(m_text) + 2, metrics.height() + 2 };
}

QSize CompanionBenefitAmount::minimumSizeHint() const
{
    // The small width lets a layout squeeze the widget below its text's width, which is when
    // paintEvent shrinks the font. The height stays that of the full size, so the row does not
    // jump when the text shrinks.
    return { 24, sizeHint().height() };
}

void CompanionBenefitAmount::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    int size = m_pixelSize;
    f.setPixelSize(size);
    // Goes down one pixel at a time and stops at 8 px whether or not the text fits by then. In the
    // coupon stub, 82 px wide with 8 px margins, 66 px are left: an amount 110 px wide at 22 px
    // ends at about 13 px.
    while (size > 8 && QFontMetrics(f).horizontalAdvance(m_text) > width()) {
        --size;
        f.setPixelSize(size);
    }
    painter.setFont(f);
    painter.setPen(m_color);
    painter.drawText(rect(), int(m_alignment | Qt::AlignVCenter) | Qt::TextSingleLine, m_text);
}

CompanionBenefitNote::CompanionBenefitNote(const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-benefit-note"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    auto *icon = new NuvoLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(companionBenefitText(text, CompanionStyle::standard().benefitCaption), 1);
}

void CompanionBenefitNote::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CompanionStyle::standard().benefitNoteFill);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}

QWidget *companionBenefitLink(const QString &title, std::function<void()> onTap, const QString &key)
{
    MineSettingRowOptions row;
    row.title = title;
    row.onTap = std::move(onTap);
    // The key goes to the row, not to the panel that is returned.
    row.key = key;
    auto *panel = new CompanionPanel;
    panel->addEdgeRow(new MineSettingRow(row));
    return panel;
}

CompanionCouponTicket::CompanionCouponTicket(CompanionCouponTicketOptions options, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(options.key.isEmpty() ? QStringLiteral("companion-coupon-ticket") : options.key);
    // Vertically the size hint is the upper limit, so a ticket in a tall column does not stretch.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_stub = new QWidget;
    m_stub->setObjectName(QStringLiteral("companion-coupon-stub"));
    m_stub->setMinimumHeight(64);
    auto *stubLayout = new QVBoxLayout(m_stub);
    stubLayout->setContentsMargins(8, 8, 8, 8);
    stubLayout->addWidget(
        new CompanionBenefitAmount(options.amount, 22, CompanionStyle::standard().ticketStubText, Qt::AlignCenter));

    auto *details = new QWidget;
    auto *column = new QVBoxLayout(details);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    auto *title = new QPushButton(options.title);
    title->setObjectName(QStringLiteral("companion-coupon-title"));
    title->setFlat(true);
    title->setCursor(Qt::PointingHandCursor);
    const CompanionStyle &style = CompanionStyle::standard();
    title->setStyleSheet(QStringLiteral("text-align: left; font-weight: %1; font-size: %2px; border: none; "
                                        "padding: 0; color: %3;")
            .arg(style.benefitCouponTitle.weight())
            .arg(style.benefitCouponTitle.pixelSize())
            .arg(nuvoCssColor(style.benefitCouponTitle.color)));
    // Calling an empty std::function throws, so the click is connected only when there is a
    // handler. The lambda holds its own copy, since the options end with the constructor.
    if (options.onTitle)
        connect(title, &QPushButton::clicked, this, [onTitle = options.onTitle] { onTitle(); });
    column->addWidget(title);
    column->addWidget(companionBenefitText(options.condition, style.benefitCaption));
    column->addWidget(companionBenefitText(options.validity, style.benefitCaption));
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    if (options.status)
        bottom->addWidget(options.status);
    // The stretch keeps the status at the left and the action at the right, also when only one of
    // them is given.
    bottom->addStretch(1);
    if (options.action)
        bottom->addWidget(options.action);
    column->addLayout(bottom);

    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    // One pixel on each side stays free of children, so the border line drawn in paintEvent is not
    // covered.
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_stub);
    m_layout->addWidget(details, 1);
    arrange();
}

// Needs m_layout and m_stub, so the constructor calls it last. A width of 0 or less counts as
// wide, which gives the side-by-side form; otherwise the breakpoint is 300 px times the text
// scale.
void CompanionCouponTicket::arrange()
{
    const bool beside = width() <= 0 || width() >= 300 * benefitTextScale(this);
    m_beside = beside;
    m_layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (beside)
        m_stub->setFixedWidth(82);
    else {
        // setFixedWidth sets both the minimum and the maximum, so both have to be released here;
        // otherwise the stub would stay 82 px wide above the details instead of spanning the
        // ticket.
        m_stub->setMinimumWidth(0);
        m_stub->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void CompanionCouponTicket::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool beside = width() >= 300 * benefitTextScale(this);
    // Rearranges only when the breakpoint is crossed, so ordinary resize steps leave the direction
    // and the stub's limits alone.
    if (beside != m_beside)
        arrange();
}

void CompanionCouponTicket::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1 px pen is centred on its path; moving the path in by half a pixel puts the line on whole
    // pixels and keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(CompanionStyle::standard().surfaceBorder, 1));
    painter.setBrush(CompanionStyle::standard().ticketSurface);
    painter.drawRoundedRect(card, 12, 12);
    // The stub's place comes from the layout, so the same painting serves both arrangements, with
    // the stub at the left or on top.
    const QRectF stub = QRectF(m_stub->geometry());
    QPainterPath clip;
    clip.addRoundedRect(card, 12, 12);
    painter.save();
    // The stub is filled as a plain rectangle; the clip cuts off the corners that would stick out
    // of the card's rounding. The restore below lifts the clip again before the circles are drawn.
    painter.setClipPath(clip);
    QLinearGradient gradient(stub.topLeft(), stub.bottomRight());
    gradient.setColorAt(0, CompanionStyle::standard().ticketStubTop);
    gradient.setColorAt(1, CompanionStyle::standard().ticketStubBottom);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRect(stub);
    painter.restore();
    // The punched half-circles at the stub's edges.
    painter.setPen(Qt::NoPen);
    // Full circles in the page's colour look like holes in the card. Beside the details, the right
    // one is centred on the seam at x = 83 (1 px margin and 82 px of stub), so half lies on each
    // side of it.
    painter.setBrush(CompanionStyle::standard().pageBackground);
    painter.drawEllipse(QPointF(stub.left(), stub.center().y()), 6, 6);
    painter.drawEllipse(QPointF(stub.right(), stub.center().y()), 6, 6);
}

namespace {

// The large coin of a wide points card.
class CompanionPointsCoin final : public QWidget {
public:
    CompanionPointsCoin()
    {
        setObjectName(QStringLiteral("companion-points-coin"));
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The disc of radius 22 in a 48 px square leaves 2 px free all round, so its smoothed edge
        // is not cut.
        benefitPaintCoin(painter, QRectF(rect()).center(), 22, 15, QSizeF(4, 16));
    }
};

} // namespace

CompanionPointsHero::CompanionPointsHero(
    qint64 available, qint64 frozen, qint64 debt, std::function<void()> onDetails, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-points-hero"));
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(18, 16, 18, 16);
    m_box->setSpacing(8);
    auto *numbers = new QVBoxLayout;
    numbers->setSpacing(4);
    const CompanionStyle &style = CompanionStyle::standard();
    numbers->addWidget(companionBenefitText(QStringLiteral("可用积分"), style.benefitNotice));
    auto *amount = new CompanionBenefitAmount(QString::number(available), style.pointsAmountSize, style.benefitDark);
    amount->setObjectName(QStringLiteral("companion-points-available"));
    numbers->addWidget(amount);
    if (frozen > 0)
        numbers->addWidget(companionBenefitText(QStringLiteral("冻结积分 ") + QString::number(frozen),
            style.benefitCaption, QStringLiteral("companion-points-frozen")));
    if (debt > 0)
        numbers->addWidget(companionBenefitText(QStringLiteral("待抵扣积分 ") + QString::number(debt),
            style.benefitCaption, QStringLiteral("companion-points-debt")));
    m_box->addLayout(numbers, 1);
    m_side = new QVBoxLayout;
    m_side->setSpacing(8);
    // Without a handler there is no button at all. The test has to come before the move into the
    // lambda below, which leaves onDetails unusable.
    if (onDetails) {
        auto *details = new QPushButton(QStringLiteral("积分明细 ›"));
        details->setObjectName(QStringLiteral("companion-points-details"));
        details->setFlat(true);
        details->setCursor(Qt::PointingHandCursor);
        details->setStyleSheet(QStringLiteral("border: none; color: %1; font-size: %2px;")
                .arg(nuvoCssColor(style.benefitStatusLine.color))
                .arg(style.benefitStatusLine.pixelSize()));
        connect(details, &QPushButton::clicked, this, [onDetails = std::move(onDetails)] { onDetails(); });
        m_side->addWidget(details, 0, Qt::AlignRight);
    }
    m_coin = new CompanionPointsCoin;
    m_side->addWidget(m_coin, 0, Qt::AlignRight);
    m_side->addStretch(1);
    m_box->addLayout(m_side);
    // By now m_side belongs to m_box, so the coin has this card as its parent. Shown before that,
    // it would open as a window of its own.
    arrange(true);
}

void CompanionPointsHero::arrange(bool wide)
{
    m_wide = wide;
    m_box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A hidden widget takes no room in a layout, so in the narrow form only the details button, if
    // there is one, stands under the numbers.
    m_coin->setVisible(wide);
}

void CompanionPointsHero::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // At a text scale of 1.5 the breakpoint is 390 px, so larger text moves to one column earlier.
    const bool wide = width() >= 260 * benefitTextScale(this);
    if (wide != m_wide)
        arrange(wide);
}

void CompanionPointsHero::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(CompanionStyle::standard().pointsHeroFill);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

CompanionInvitationSteps::CompanionInvitationSteps(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-invitation-steps"));
    const struct {
        const char16_t *number;
        const char16_t *title;
        const char16_t *text;
    } rows[] = {
        { u"1", u"分享邀请", u"分享你的专属邀请链接" },
        { u"2", u"首次打开", u"新用户下载并首次打开" },
        { u"3", u"审核发放", u"平台核验资格，复核后发放" },
    };
    // The circle grows with the text: 34 px at a 14 px font, 51 px at 21 px. It is worked out
    // once, from the font the widget has on construction.
    const int diameter = qRound(34 * benefitTextScale(this));
    for (const auto &row : rows) {
        Step step;
        auto *circle = new NuvoLabel(QString::fromUtf16(row.number), this);
        circle->setObjectName(QStringLiteral("companion-invitation-step-circle"));
        circle->setAlignment(Qt::AlignCenter);
        circle->setFixedSize(diameter, diameter);
        // Each arg() call fills the lowest markers still open, so the radius takes %1 first and
        // the two colours then take %2 and %3, whatever their order in the text.
        circle->setStyleSheet(QStringLiteral("background: %2; color: %3; border-radius: %1px; font-weight: 600;")
                                  .arg(diameter / 2)
                                  .arg(CompanionStyle::standard().invitationStepFill.name(),
                                      CompanionStyle::standard().invitationStepText.name()));
        step.circle = circle;
        step.title = companionBenefitText(QString::fromUtf16(row.title), 14, 600);
        // This widget owns the labels directly, which lets arrange() throw its layouts away and
        // build new ones around the same labels.
        step.title->setParent(this);
        step.text = companionBenefitText(QString::fromUtf16(row.text), CompanionStyle::standard().benefitCaption);
        step.text->setParent(this);
        m_steps.append(step);
    }
    arrange(true);
}

void CompanionInvitationSteps::arrange(bool sideBySide)
{
    // m_sideBySide is true from the start, so without m_arranged the constructor's first call
    // would return here and leave the steps with no layout.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    // A widget takes no second layout while it has one, so the old one goes first. Deleting it
    // also removes its nested layouts but not the labels; on the first call there is none and the
    // delete does nothing.
    delete layout();
    // The cast gives both branches a common type, as neither of the two layout classes converts to
    // the other.
    QBoxLayout *outer = sideBySide ? static_cast<QBoxLayout *>(new QHBoxLayout(this)) : new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(sideBySide ? 8 : 12);
    const Qt::Alignment textAlignment = sideBySide ? Qt::AlignHCenter : Qt::AlignLeft;
    for (const Step &step : std::as_const(m_steps)) {
        // The cast holds because both texts were made by companionBenefitText, which returns a
        // label.
        for (QWidget *text : { step.title, step.text })
            static_cast<QLabel *>(text)->setAlignment(textAlignment | Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(step.title);
        texts->addWidget(step.text);
        if (sideBySide) {
            auto *column = new QVBoxLayout;
            column->setSpacing(4);
            column->addWidget(step.circle, 0, Qt::AlignHCenter);
            column->addLayout(texts);
            column->addStretch(1);
            // Equal stretch shares the width evenly: at 270 px, less two gaps of 8, each step gets
            // about 84 px.
            outer->addLayout(column, 1);
        } else {
            auto *row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(step.circle, 0, Qt::AlignTop);
            row->addLayout(texts, 1);
            outer->addLayout(row);
        }
    }
}

void CompanionInvitationSteps::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Safe to call on every step of a resize, as arrange() returns early when the form stays the
    // same.
    arrange(width() >= 270 * benefitTextScale(this));
}

QString companionLedgerAmount(const CompanionBenefitItem &item)
{
    // Only the plus is added here; a negative number of points brings its own minus. So 5 gives
    // "+5积分", -5 gives "-5积分" and 0 gives "0积分" with no sign.
    const QString sign = item.delta >= 1 ? QStringLiteral("+") : QString();
    if (item.asset == QLatin1String("cash"))
        return sign + companionMoney(item.delta);
    return sign + QString::number(item.delta) + QStringLiteral("积分");
}

QString companionLedgerLabel(const CompanionBenefitItem &item)
{
    return item.reason.isEmpty() ? QStringLiteral("账户变动") : item.reason;
}

void CompanionLedgerDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const CompanionBenefitItem *item = PagedListModel::itemOf<CompanionBenefitItem>(index);
    // An index without an entry leaves its row blank.
    if (!item)
        return;
    const CompanionStyle &style = CompanionStyle::standard();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The card ends 12 px above the bottom of the row, and that strip is the gap to the next card.
    // In a row 78 px high the card takes the upper 66.
    const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -12.5);
    painter->setPen(QPen(style.surfaceBorder, 1));
    painter->setBrush(style.surface);
    painter->drawRoundedRect(card, style.panelRadius, style.panelRadius);
    // Padding of 16 at the sides and 12 at the top; the 24 at the bottom are 12 of padding and the
    // 12 px gap. The 42 px left hold the two text lines: 20 + 4 + 18.
    const QRect inner = option.rect.adjusted(16, 12, -16, -24);
    QFont font = option.font;
    font.setPixelSize(style.ledgerTextSize);
    const QString amount = companionLedgerAmount(*item);
    QFont amountFont = font;
    amountFont.setWeight(QFont::DemiBold);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    painter->setFont(font);
    painter->setPen(style.benefitDark);
    // The amount is measured first and keeps its full width; the label gets the rest less a 12 px
    // gap and is elided. In a row 360 px wide the inner width is 328, so a 60 px amount leaves 256
    // for the label.
    const QRect labelRect(inner.left(), inner.top(), inner.width() - amountWidth - 12, 20);
    painter->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font).elidedText(companionLedgerLabel(*item), Qt::ElideRight, labelRect.width()));
    painter->setFont(amountFont);
    painter->setPen(item->delta >= 1 ? style.benefitGreen : style.benefitDark);
    // QRect::right() is the last pixel inside, left + width - 1, so the extra 1 in the width makes
    // this rectangle end exactly at the inner right edge.
    painter->drawText(QRect(inner.right() - amountWidth, inner.top(), amountWidth + 1, 20),
        Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, amount);
    QFont small = font;
    small.setPixelSize(style.benefitCaption.pixelSize());
    painter->setFont(small);
    painter->setPen(style.benefitCaption.color);
    painter->drawText(QRect(inner.left(), inner.top() + 24, inner.width(), 18),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, companionTime(item->createdAt));
    painter->restore();
}

QSize CompanionLedgerDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // In order: top padding, first line, space between the lines, time line, bottom padding and
    // the gap below the card, 78 px in all. A change here needs the same change in the offsets of
    // paint().
    return { option.rect.width(), 12 + 20 + 4 + 18 + 12 + 12 };
}

CompanionGiftIllustration::CompanionGiftIllustration(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("companion-gift"));
    setAccessibleName(QStringLiteral("邀请礼物"));
    setFixedHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CompanionGiftIllustration::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing uses fixed coordinates in a box 270 px wide. A 350 px widget shifts it right by
    // 40; one of 250 px shifts it left by 10, so both sides lose the same amount.
    painter.translate((width() - 270) / 2.0, 0);
    painter.setPen(Qt::NoPen);
    const CompanionStyle &style = CompanionStyle::standard();
    const auto oval = [&painter](QRectF box, QColor color) {
        painter.setBrush(color);
        painter.drawEllipse(box);
    };
    const auto circle = [&painter](QPointF centre, qreal radius, QColor color) {
        painter.setBrush(color);
        painter.drawEllipse(centre, radius, radius);
    };
    // From here on the order is the depth: glow and shadow first, then box, lid and ribbon, with
    // the bow on top. The rectangles are given by two opposite corners, not by a corner and a
    // size.
    oval(QRectF(QPointF(24, 22), QPointF(246, 165)), style.giftGlow);
    oval(QRectF(QPointF(12, 142), QPointF(260, 161)), style.giftShadow);
    circle({ 232, 40 }, 5, style.giftSparkle);
    circle({ 40, 35 }, 3, style.giftSparkle);
    circle({ 61, 65 }, 5, style.giftSparkleLight);
    painter.setBrush(style.giftBox);
    painter.drawRoundedRect(QRectF(QPointF(85, 68), QPointF(194, 148)), 7, 7);
    painter.setBrush(style.giftLid);
    painter.drawRoundedRect(QRectF(QPointF(80, 54), QPointF(199, 81)), 5, 5);
    painter.setBrush(style.giftRibbon);
    painter.drawRect(QRectF(QPointF(131, 54), QPointF(148, 148)));
    painter.drawRect(QRectF(QPointF(85, 92), QPointF(194, 106)));
    QPainterPath left(QPointF(141, 58));
    left.cubicTo(QPointF(84, 56), QPointF(107, 5), QPointF(127, 28));
    left.cubicTo(QPointF(138, 40), QPointF(141, 58), QPointF(141, 58));
    painter.fillPath(left, style.giftBowLeft);
    QPainterPath right(QPointF(139, 58));
    right.cubicTo(QPointF(180, 3), QPointF(201, 38), QPointF(163, 52));
    right.lineTo(QPointF(139, 58));
    painter.fillPath(right, style.giftBowRight);
    // Drawn after both loops, so the knot covers the points near (140, 58) where they meet.
    circle({ 140, 54 }, 7, style.giftKnot);
    for (const QPointF centre : { QPointF(50, 124), QPointF(218, 118) })
        benefitPaintCoin(painter, centre, 16, 11, QSizeF(3, 12));
}

// Starts side by side without calling the onArrange handler, so the caller has to set up its
// children for that form itself.
CompanionBreakpointBox::CompanionBreakpointBox(int threshold, QWidget *parent)
    : QWidget(parent)
    , m_threshold(threshold)
{
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(0, 0, 0, 0);
}

bool CompanionBreakpointBox::sideBySide() const
{
    // The layout's direction is the only record of the arrangement, so there is no separate flag
    // to keep in step.
    return m_box->direction() == QBoxLayout::LeftToRight;
}

void CompanionBreakpointBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= m_threshold * benefitTextScale(this);
    if (wide == sideBySide())
        return;
    m_box->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Runs after the direction has changed, so sideBySide() already gives the new answer inside
    // the handler.
    if (m_onArrange)
        m_onArrange(wide);
}
