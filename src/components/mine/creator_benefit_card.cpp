/*
 * Builds a row with a tinted icon square at the left and two wrapping text lines at the right,
 * over a rounded ground. The constructor creates the labels from its arguments and paintEvent
 * draws the ground beneath them, both from CreatorApplicationStyle.
 */
#include "components/mine/creator_benefit_card.h"

#include "components/common/nuvo_label.h"
#include "components/mine/creator_application_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

CreatorBenefitCard::CreatorBenefitCard(MineGlyph glyph, const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    setObjectName(QStringLiteral("creator-benefit"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    row->setSpacing(s.benefitGap);
    auto *icon = new NuvoLabel(this);
    icon->setFixedSize(s.benefitIconBox, s.benefitIconBox);
    icon->setAlignment(Qt::AlignCenter);
    // The corner radius follows the box size by integer division: a box of 40 gives 10 pixels.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(nuvoCssColor(s.benefitTint))
                            .arg(s.benefitIconBox / 4));
    icon->setPixmap(MineGlyphs::icon(glyph, s.brand, s.benefitIconSize).pixmap(s.benefitIconSize, s.benefitIconSize));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(s.benefitLineGap);
    // Title and subtitle go through the same steps, each paired with a pointer to its style. The
    // pointers stay valid because the style object is static; the order of the pairs is the order
    // from top to bottom.
    for (const auto &[text, style] :
        { std::pair { title, &s.benefitTitle }, std::pair { subtitle, &s.benefitSubtitle } }) {
        auto *label = new NuvoLabel(text, this);
        label->setFont(style->font);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style->color)));
        label->setWordWrap(true);
        texts->addWidget(label);
    }
    // The texts take all the width the icon leaves, which gives the word wrap its room.
    row->addLayout(texts, 1);
}

void CreatorBenefitCard::paintEvent(QPaintEvent *)
{
    const CreatorApplicationStyle &s = CreatorApplicationStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.surface);
    // With no pen there is no stroke to keep inside, so the full rectangle is used without a
    // half-pixel inset.
    painter.drawRoundedRect(QRectF(rect()), s.cardRadius, s.cardRadius);
}
