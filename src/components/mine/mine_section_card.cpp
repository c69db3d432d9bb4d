/*
 * Stacks given widgets in a rounded card made of three layers: the background painted by the card
 * itself, a masked child that holds the content, and a border child on top. The content follows
 * the layout, whereas border and mask depend on the card's size and are renewed on each resize.
 */
#include "components/mine/mine_section_card.h"

#include "components/mine/mine_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

// Drawn above the content: widgets paint their children after themselves, so the card's own paintEvent
// could not put the hairline over a row.
class MineSectionCard::Border final : public QWidget {
public:
    Border(int radius, QWidget *parent)
        : QWidget(parent)
        , m_radius(radius)
    {
        // The border covers the whole card, so without this it would take the clicks meant for the
        // rows.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &style = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path; moving the path in by half the width keeps the whole
        // line inside the widget.
        const qreal half = style.settings.cardBorder / 2.0;
        painter.setPen(QPen(style.hairline, style.settings.cardBorder));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), m_radius, m_radius);
    }

private:
    int m_radius;
};

MineSectionCard::MineSectionCard(MineSectionCardOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    const MineStyle &style = MineStyle::standard();
    if (!m_options.key.isEmpty())
        setObjectName(m_options.key);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto *outer = new QVBoxLayout(this);
    const int border = style.settings.cardBorder;
    // The border width is added to the outer margin so that the content starts inside the
    // hairline.
    outer->setContentsMargins(m_options.margin + QMargins(border, border, border, border));
    outer->setSpacing(0);
    m_clip = new QWidget(this);
    m_clip->setObjectName(QStringLiteral("mine-section-card-clip"));
    outer->addWidget(m_clip);

    auto *clipLayout = new QVBoxLayout(m_clip);
    clipLayout->setContentsMargins(m_options.contentInset);
    clipLayout->setSpacing(0);
    m_content = m_clip;
    for (QWidget *child : std::as_const(m_options.children)) {
        // Null entries are skipped, so a caller may leave a gap in the list.
        if (child)
            clipLayout->addWidget(child);
    }
    m_border = new Border(m_options.cornerRadius, this);
}

QRect MineSectionCard::cardRect() const
{
    return rect().marginsRemoved(m_options.margin);
}

void MineSectionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(MineStyle::standard().surface);
    painter.drawRoundedRect(QRectF(cardRect()), m_options.cornerRadius, m_options.cornerRadius);
}

void MineSectionCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The border is in no layout, so its geometry must be set by hand; raise() keeps it above the
    // content.
    m_border->setGeometry(cardRect());
    m_border->raise();
    updateClip();
}

// Cuts the content to a rounded shape in its own coordinates. Its radius is the card's less the
// border width, for example 12 - 1 = 11, because the content lies that far inside the outline. The
// result is held at zero for corners smaller than the border.
void MineSectionCard::updateClip()
{
    // A widget mask is not anti-aliased; the anti-aliased hairline drawn over the edge hides the steps.
    const int inner = std::max(0, m_options.cornerRadius - MineStyle::standard().settings.cardBorder);
    QPainterPath outline;
    outline.addRoundedRect(QRectF(m_clip->rect()), inner, inner);
    m_clip->setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
