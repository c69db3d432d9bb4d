/*
 * Draws the round status mark and the tinted note box of the claim pages, and wraps a page's
 * content in a scroll area. The mark paints itself wholly, while the note paints its background
 * and leaves the texts to child labels laid out over it. Both take colours and sizes from one
 * shared set of looks, and what they show is fixed at construction, so no setter has to ask for a
 * repaint.
 */
#include "components/companion/companion_claim_views.h"

#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/companion/companion_benefit_views.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Looks of the claim views, in logical pixels.
struct ClaimLooks final {
    int markSize = 78;
    int markIcon = 43;
    QColor paleGreen { 0xE6, 0xF2, 0xEA };
    QColor paleGrey { 0xEE, 0xEF, 0xED };
    QColor green { 0x24, 0x8A, 0x52 };
    QColor grey { 0x7A, 0x82, 0x7D };
    QColor text { 0x22, 0x2B, 0x26 };
    int refreshIcon = 22;
    int noteRadius = 12;
    int noteIcon = 18;
};

const ClaimLooks &claimLooks()
{
    // Built on the first call and shared from then on by constructors and paint events.
    static const ClaimLooks looks;
    return looks;
}

} // namespace

CompanionClaimMark::CompanionClaimMark(bool standing, QWidget *parent)
    : QWidget(parent)
    , m_standing(standing)
{
    setObjectName(QStringLiteral("companion-claim-mark"));
    // The fixed square keeps a layout from stretching the circle into an ellipse, since paintEvent
    // fills the whole rectangle.
    setFixedSize(sizeHint());
}

QSize CompanionClaimMark::sizeHint() const
{
    return { claimLooks().markSize, claimLooks().markSize };
}

void CompanionClaimMark::paintEvent(QPaintEvent *)
{
    const ClaimLooks &looks = claimLooks();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_standing ? looks.paleGreen : looks.paleGrey);
    painter.drawEllipse(QRectF(rect()));
    // Centres the icon in the circle: (78 - 43) / 2.0 = 17.5 on all four sides.
    const qreal inset = (looks.markSize - looks.markIcon) / 2.0;
    NuvoIcons::paint(painter, m_standing ? NuvoIconShape::Check : NuvoIconShape::Info,
        QRectF(rect()).adjusted(inset, inset, -inset, -inset), m_standing ? looks.green : looks.grey);
}

CompanionClaimNote::CompanionClaimNote(QStringList lines, Tone tone, QWidget *parent)
    : QWidget(parent)
    , m_lines(std::move(lines))
    , m_tone(tone)
{
    const ClaimLooks &looks = claimLooks();
    setObjectName(tone == Tone::green ? QStringLiteral("companion-claim-note") : QStringLiteral("companion-claim-grey-note"));
    // Maximum lets the note shrink but not grow above its hint, so spare height on a page does not
    // inflate the coloured box.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(10);
    if (tone == Tone::green) {
        auto *icon = new NuvoLabel;
        icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Info, looks.green, looks.noteIcon).pixmap(looks.noteIcon, looks.noteIcon));
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // The first line acts as a heading, 13 px and in medium weight on green; later ones are 12 px
    // grey. An empty list leaves a box without text.
    for (int i = 0; i < m_lines.size(); ++i)
        column->addWidget(companionBenefitText(m_lines.at(i), i == 0 ? 13 : 12, i == 0 && tone == Tone::green ? 500 : 400,
            i == 0 ? looks.text : looks.grey));
    row->addLayout(column, 1);
}

void CompanionClaimNote::paintEvent(QPaintEvent *)
{
    const ClaimLooks &looks = claimLooks();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tone == Tone::green ? looks.paleGreen : looks.paleGrey);
    painter.drawRoundedRect(QRectF(rect()), looks.noteRadius, looks.noteRadius);
}

QScrollArea *companionClaimScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of content, but is itself returned without a parent, so the
    // caller has to place it.
    scroll->setWidget(content);
    NuvoScreenFrame::showBackgroundThrough(scroll);
    return scroll;
}
