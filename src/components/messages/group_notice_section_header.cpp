/*
 * Builds a section title row: a bar, a title and, when the count calls for it, a badge, all held
 * together at the left. Everything is fixed in the constructor; a new count needs a new header.
 * The constructor lets badgeText decide whether a badge is made at all, so the text and its
 * presence follow one rule.
 */
#include "components/messages/group_notice_section_header.h"

#include "components/common/nuvo_label.h"
#include "components/messages/group_notice_style.h"

#include <QBoxLayout>
#include <QLabel>

GroupNoticeSectionHeader::GroupNoticeSectionHeader(const QString &title, std::optional<qint64> count, QWidget *parent)
    : QWidget(parent)
{
    const GroupNoticeStyle &style = GroupNoticeStyle::standard();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(style.headerGap);
    auto *bar = new QWidget;
    bar->setFixedSize(style.headerBarWidth, style.headerBarHeight);
    // Half the bar's width as radius rounds its ends fully: a width of 4 gives 2.
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                           .arg(style.accent.name())
                           .arg(style.headerBarWidth / 2));
    row->addWidget(bar, 0, Qt::AlignVCenter);
    m_title = new NuvoLabel(title);
    m_title->setObjectName(QStringLiteral("group-notice-section-title"));
    m_title->setFont(style.sectionTitle.font);
    m_title->setStyleSheet(style.sectionTitle.styleSheet());
    row->addWidget(m_title, 0, Qt::AlignVCenter);
    // Without a text m_badge stays null, so callers of badge() must check it.
    if (const std::optional<QString> text = badgeText(count)) {
        m_badge = new NuvoLabel(*text);
        m_badge->setObjectName(QStringLiteral("group-notice-section-badge"));
        m_badge->setFont(style.small.font);
        m_badge->setAlignment(Qt::AlignCenter);
        m_badge->setFixedHeight(style.badgeHeight);
        // As wide as it is high at least, so one digit doesn't make a narrow sliver; longer texts
        // widen it.
        m_badge->setMinimumWidth(style.badgeHeight);
        m_badge->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: %3px; padding: 0 %4px; }")
                                   .arg(style.badge.name(), style.onBadge.name())
                                   .arg(style.badgeRadius)
                                   .arg(style.badgePadding));
        row->addWidget(m_badge, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);
}

// No count, 0 and negative counts give no text; 1 gives "1", 99 gives "99", 100 gives "99+".
std::optional<QString> GroupNoticeSectionHeader::badgeText(std::optional<qint64> count)
{
    if (!count || *count <= 0)
        return std::nullopt;
    return *count >= 100 ? QStringLiteral("99+") : QString::number(*count);
}

QString GroupNoticeSectionHeader::title() const
{
    return m_title->text();
}
