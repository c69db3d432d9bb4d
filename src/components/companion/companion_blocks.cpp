/*
 * Draws the building blocks of companion screens: card, status badge, row line, row button,
 * section title and step strip. Sizes, fonts and colours come mostly from
 * CompanionStyle::standard(), read again at each paint. The card and badge keep their drawing in
 * static functions that their own paintEvent calls too, so a delegate row painted without widgets
 * looks the same as the widget. The step strip keeps only its step names and the current index,
 * and derives each circle's look from them while painting.
 */
#include "components/companion/companion_blocks.h"

#include "components/common/nuvo_label.h"
#include "components/companion/companion_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

CompanionPanel::CompanionPanel(QWidget *parent)
    : QWidget(parent)
{
    const CompanionStyle &style = CompanionStyle::standard();
    setObjectName(QStringLiteral("companion-panel"));
    // Maximum makes the size hint the upper limit of the height, so spare room in a screen does
    // not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_column = new QVBoxLayout(this);
    const int inset = style.panelPadding;
    // The outer spacing is added to the top and bottom only, because paintEvent leaves that strip
    // outside the card. With a padding of 16 and a spacing of 6, content starts 22 px down, 16 px
    // below the card's edge.
    m_column->setContentsMargins(inset, inset + style.panelOuterSpacing, inset, inset + style.panelOuterSpacing);
    m_column->setSpacing(style.panelSpacing);
}

void CompanionPanel::addView(QWidget *view)
{
    m_column->addWidget(view);
}

void CompanionPanel::addEdgeRow(QWidget *row)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const int inset = style.surfaceContentInset;
    // This replaces the margins of the whole column, so views added earlier with addView would
    // move outwards as well.
    m_column->setContentsMargins(inset, style.panelOuterSpacing + inset, inset, style.panelOuterSpacing + inset);
    m_column->addWidget(row);
}

void CompanionPanel::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    QPainter painter(this);
    // Must match the vertical margins set on the column: a panel 100 px high with an outer spacing
    // of 6 has its card from 6 to 94.
    paintCard(painter, QRectF(rect()).adjusted(0, style.panelOuterSpacing, 0, -style.panelOuterSpacing));
}

void CompanionPanel::paintCard(QPainter &painter, const QRectF &box)
{
    const CompanionStyle &style = CompanionStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(style.surfaceBorder, 1));
    painter.setBrush(style.surface);
    // A 1 px pen is centred on the outline, so half a pixel is taken off each side: a box from 0
    // to 100 is stroked at 0.5 and 99.5, which fills whole pixels and stays inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), style.panelRadius, style.panelRadius);
    painter.restore();
}

CompanionBadge::CompanionBadge(QString text, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent)
    , m_text(std::move(text))
    , m_color(color.value_or(CompanionStyle::standard().accent))
{
    setObjectName(QStringLiteral("companion-badge"));
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CompanionBadge::sizeHint() const
{
    return sizeFor(m_text);
}

QSize CompanionBadge::sizeFor(const QString &text)
{
    const QFontMetrics metrics(CompanionStyle::standard().badgeText.font);
    // Leaves 8 px at each side and 3 px above and below: a text 40 wide and 14 high gives a pill
    // of 56 by 20.
    return { metrics.horizontalAdvance(text) + 16, metrics.height() + 6 };
}

void CompanionBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, rect(), m_text, m_color);
}

void CompanionBadge::paint(QPainter &painter, const QRect &box, const QString &text, const QColor &color)
{
    const CompanionStyle &style = CompanionStyle::standard();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only this copy gets the low opacity; the text below is drawn in the colour as it was passed.
    QColor fill = color;
    fill.setAlphaF(float(style.badgeFillOpacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    const QRectF pill = QRectF(box);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(style.badgeText.font);
    painter.setPen(color);
    const QFontMetrics metrics(style.badgeText.font);
    // Elides at 12 px less than the box while sizeFor adds 16, so a pill of its own size shows its
    // text whole. The lower bound of 0 keeps a very narrow box from giving a negative width.
    painter.drawText(box, Qt::AlignCenter, metrics.elidedText(text, Qt::ElideRight, std::max(0, box.width() - 12)));
    painter.restore();
}

// The font and pen stay set on the painter afterwards, so whatever is drawn next has to set its
// own.
void companionPaintRowLine(QPainter &painter, const QRect &box, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        QFontMetrics(font).elidedText(text, Qt::ElideRight, box.width()));
}

void companionPaintRowButton(QPainter &painter, const QRect &box, const QString &text)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const QRectF pill = QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5);
    // This pen draws the outline and then the text. Pen, brush and font are left changed, and
    // smoothing is whatever the caller has set.
    painter.setPen(QPen(style.accent, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    painter.setFont(style.cardButton);
    painter.drawText(box, Qt::AlignCenter, text);
}

QWidget *companionSectionTitle(const QString &title)
{
    const CompanionStyle &style = CompanionStyle::standard();
    // The label has no parent yet; it belongs to the caller until a layout or parent takes it.
    auto *label = new NuvoLabel(title);
    label->setObjectName(QStringLiteral("companion-section-title"));
    label->setFont(style.sectionTitle.font);
    label->setStyleSheet(style.sectionTitle.styleSheet());
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

CompanionStepStrip::CompanionStepStrip(QStringList steps, int current, QWidget *parent)
    : QWidget(parent)
    , m_steps(std::move(steps))
    , m_current(current)
{
    setObjectName(QStringLiteral("companion-step-strip"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The names are only painted, so assistive tools get them from here.
    setAccessibleName(m_steps.join(QStringLiteral("，")));
}

CompanionStepStrip::StepState CompanionStepStrip::stateOf(int step) const
{
    // With 3 steps and current 1 the states are done, current, later; with current 3 the second
    // test makes each one done. A negative current leaves them all later.
    if (step < m_current || m_current >= m_steps.size())
        return StepState::done;
    return step == m_current ? StepState::current : StepState::later;
}

qreal CompanionStepStrip::radius() const
{
    // The desktop has no text scaler of its own: the system's text size is the one of the fonts.
    return CompanionStyle::standard().stepRadius;
}

QSize CompanionStepStrip::sizeHint() const
{
    const CompanionStyle &style = CompanionStyle::standard();
    const QFontMetrics metrics(style.stepText.font);
    // The 2 extra pixels cover the 1 px by which paintEvent lowers the circles. With radius 12,
    // gap 6 and a line of 16 the height is 48.
    const int height = int(2 * radius()) + style.stepTextGap + metrics.height() + 2;
    return { int(m_steps.size()) * 72, height };
}

QSize CompanionStepStrip::minimumSizeHint() const
{
    return { int(m_steps.size()) * 40, sizeHint().height() };
}

void CompanionStepStrip::paintEvent(QPaintEvent *)
{
    const CompanionStyle &style = CompanionStyle::standard();
    const qsizetype count = m_steps.size();
    // Returns before the width is divided by the count.
    if (count == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal columnWidth = qreal(width()) / qreal(count);
    const qreal r = radius();
    const qreal cy = r + 1;
    const QFontMetrics metrics(style.stepText.font);
    QFont numberFont = style.stepText.font;
    for (int i = 0; i < count; ++i) {
        const StepState state = stateOf(i);
        // A strip 300 wide with 3 steps has columns of 100 and centres at 50, 150 and 250.
        const qreal cx = columnWidth * (qreal(i) + 0.5);
        painter.setPen(QPen(style.grey, 1.5));
        // Each step draws its own halves of the joining lines, which meet its neighbours' at the
        // column borders and stop at the circle's edge. The first has no left half and the last no
        // right half.
        if (i > 0)
            painter.drawLine(QPointF(columnWidth * qreal(i), cy), QPointF(cx - r, cy));
        if (i < count - 1)
            painter.drawLine(QPointF(cx + r, cy), QPointF(columnWidth * qreal(i + 1), cy));
        painter.setPen(Qt::NoPen);
        painter.setBrush(state == StepState::later ? style.grey : style.accent);
        painter.drawEllipse(QPointF(cx, cy), r, r);
        const QRectF circle(cx - r, cy - r, 2 * r, 2 * r);
        if (state == StepState::done) {
            QPainterPath check;
            // The points are fractions of the radius, so the tick scales with the circle.
            check.moveTo(cx - r * 0.42, cy + r * 0.02);
            check.lineTo(cx - r * 0.1, cy + r * 0.34);
            check.lineTo(cx + r * 0.45, cy - r * 0.3);
            painter.setPen(QPen(style.onAccent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // Without this the open path would be filled as a triangle.
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(check);
        } else {
            painter.setFont(numberFont);
            painter.setPen(state == StepState::current ? style.onAccent : style.stepText.color);
            painter.drawText(circle, Qt::AlignCenter, QString::number(i + 1));
        }
        painter.setFont(style.stepText.font);
        painter.setPen(state == StepState::later ? style.stepText.color : style.accent);
        // The 2 px kept free on each side hold neighbouring labels at least 4 px apart.
        const QRectF textBox(columnWidth * qreal(i) + 2, cy + r + style.stepTextGap, columnWidth - 4, metrics.height() + 2);
        painter.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop,
            metrics.elidedText(m_steps.at(i), Qt::ElideRight, int(textBox.width())));
    }
}
