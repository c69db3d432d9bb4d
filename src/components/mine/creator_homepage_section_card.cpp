/*
 * Builds a bordered card with a head row and an empty column under it. The constructor fixes the
 * title, badge and trailing widget; callers then add their own widgets through content(), which
 * returns that column.
 */
#include "components/mine/creator_homepage_section_card.h"

#include "components/common/nuvo_label.h"
#include "components/mine/creator_homepage_style.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

CreatorHomepageSectionCard::CreatorHomepageSectionCard(
    const QString &title, std::optional<bool> editable, QWidget *trailing, QWidget *parent)
    : QFrame(parent)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    setObjectName(QStringLiteral("creator-homepage-card"));
    // The selector uses the object name set above, so the border does not spread to child widgets.
    // Renaming the card would lose this look.
    setStyleSheet(QStringLiteral("#creator-homepage-card { background: %1; border: 1px solid %2; border-radius: %3px; }")
                      .arg(nuvoCssColor(s.card), nuvoCssColor(s.hairline))
                      .arg(s.cardRadius));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(s.cardPadding, s.cardPadding, s.cardPadding, s.cardPadding);
    column->setSpacing(s.rowGap);
    auto *head = new QHBoxLayout;
    head->setSpacing(s.rowGap);
    auto *label = new NuvoLabel(title);
    label->setFont(s.cardTitle.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.ink)));
    head->addWidget(label);
    // The test asks whether a value is present, not whether it is true: false still makes a badge,
    // the grey one, and only an empty optional leaves it out.
    if (editable) {
        auto *badge = new NuvoLabel(*editable ? QStringLiteral("可编辑") : QStringLiteral("不可编辑"));
        badge->setFont(s.badge.font);
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 1px 6px;")
                                 .arg(nuvoCssColor(*editable ? s.brand : s.lockedInk),
                                     nuvoCssColor(*editable ? s.editableGround : s.lockedGround))
                                 .arg(s.badgeRadius));
        head->addWidget(badge);
    }
    // The stretch comes between badge and trailing widget, which keeps the title group left and
    // the trailing widget at the right edge.
    head->addStretch();
    // Null is allowed and leaves the right side empty. Otherwise the layout makes the card the
    // widget's parent, and the card deletes it.
    if (trailing)
        head->addWidget(trailing);
    column->addLayout(head);
    // The inner column has no margins because the outer one already applies the card padding.
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(0, 0, 0, 0);
    m_content->setSpacing(s.rowGap);
    column->addLayout(m_content);
}
