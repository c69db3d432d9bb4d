/*
 * Builds the card once, from the content passed to the constructor: a summary row first, then
 * optionally a divider and a centred line of shortcut buttons, all collected in one list and
 * handed to a section card. Taps on the row and on the shortcuts both end in openRequested() with
 * a path, so navigation is left to whoever connects to the signal.
 */
#include "components/membership/membership_compact_card.h"

#include "components/common/nuvo_label.h"
#include "components/membership/membership_entries_style.h"
#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_glyph.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/mine_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Creates one flat text-and-icon button. Colours, corner radius and padding come from the style
// sheet, while font, icon and minimum height are set on the button itself.
QToolButton *membershipShortcut(const QString &label, MineGlyph icon, QWidget *parent)
{
    const MembershipEntriesStyle &style = MembershipEntriesStyle::standard();
    auto *button = new QToolButton(parent);
    button->setText(label);
    button->setIcon(MineGlyphs::icon(icon, style.accent, style.shortcutIconSize));
    button->setIconSize(QSize(style.shortcutIconSize, style.shortcutIconSize));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setFont(style.shortcutFont);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoRaise(true);
    button->setMinimumHeight(style.shortcutMinHeight);
    // The placeholders are filled in ascending order, so the arg() calls must keep this sequence.
    // Padding follows the CSS order top, right, bottom, left: margins of left 8, top 4, right 8,
    // bottom 4 become "4px 8px 4px 8px". The colours are written with their alpha, without which
    // the 10 % press highlight would turn into the solid accent.
    button->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; border-radius: %2px;"
                                         " padding: %3px %4px %5px %6px; }"
                                         "QToolButton:hover, QToolButton:pressed { background: %7; }")
            .arg(style.accent.name(QColor::HexArgb))
            .arg(style.shortcutRadius)
            .arg(style.shortcutPadding.top())
            .arg(style.shortcutPadding.right())
            .arg(style.shortcutPadding.bottom())
            .arg(style.shortcutPadding.left())
            .arg(style.pressHighlight.name(QColor::HexArgb)));
    return button;
}

} // namespace

MembershipCompactCard::MembershipCompactCard(MembershipCompactCardContent content, QWidget *parent)
    : QWidget(parent)
{
    const MembershipEntriesStyle &style = MembershipEntriesStyle::standard();
    QList<QWidget *> rows;

    auto *leading = new NuvoLabel;
    leading->setPixmap(MineGlyphs::icon(MineGlyph::PremiumRibbon, style.accent, style.leadingIconSize)
            .pixmap(style.leadingIconSize, style.leadingIconSize));
    MineSettingRowOptions summary;
    summary.title = QStringLiteral("MaroVane 会员");
    summary.subtitle = content.statusText;
    // A trailing label rather than the row's value text: the value area of a compact row with a subtitle is
    // squeezed to its ellipsis by the title column, and these four characters must always show.
    const MineStyle &rowStyle = MineStyle::standard();
    auto *trailing = new NuvoLabel(content.showPurchaseEntry ? QStringLiteral("会员中心") : QStringLiteral("查看权益"));
    // trailingText() finds the label again by this name, so the two strings must stay equal.
    trailing->setObjectName(QStringLiteral("mine-membership-summary-trailing"));
    trailing->setFont(rowStyle.settings.compactValue.font);
    trailing->setStyleSheet(QStringLiteral("color: %1;").arg(rowStyle.muted.name(QColor::HexArgb)));
    // Measured after the font and style sheet are set, so the minimum matches the text as it is
    // drawn and the row's layout can't squeeze it.
    trailing->setMinimumWidth(trailing->sizeHint().width());
    summary.trailing = trailing;
    summary.leading = leading;
    summary.onTap = [this] { Q_EMIT openRequested(QStringLiteral("/membership")); };
    summary.compact = true;
    summary.showChevron = true;
    summary.minHeight = 44;
    // The options are moved into the row here, so they have to be complete by this point.
    m_row = new MineSettingRow(std::move(summary));
    rows.append(m_row);

    if (content.showBenefitEntries) {
        rows.append(new MineCardDivider);
        auto *shortcuts = new QWidget;
        auto *line = new QHBoxLayout(shortcuts);
        line->setContentsMargins(style.shortcutsInset);
        line->setSpacing(style.shortcutGap);
        // Equal stretches before and after the buttons keep the pair centred at any card width.
        line->addStretch(1);
        const struct {
            QString label;
            MineGlyph icon;
            QString path;
        } entries[] = {
            { QStringLiteral("头像装扮"), MineGlyph::FaceRetouching, QStringLiteral("/membership/appearance") },
            { QStringLiteral("主页主题"), MineGlyph::Palette, QStringLiteral("/membership/themes") },
        };
        for (const auto &entry : entries) {
            QToolButton *button = membershipShortcut(entry.label, entry.icon, shortcuts);
            // The lambda needs its own copy, because the entries array is gone when the
            // constructor returns and clicks come later.
            const QString path = entry.path;
            connect(button, &QToolButton::clicked, this, [this, path] { Q_EMIT openRequested(path); });
            line->addWidget(button);
            m_shortcuts.append(button);
        }
        line->addStretch(1);
        rows.append(shortcuts);
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The space below the card is a margin of the section card, so this widget's own layout adds
    // none.
    layout->addWidget(new MineSectionCard({ .children = rows,
        .margin = QMargins(0, 0, 0, style.spaceBelow),
        .contentInset = {},
        .cornerRadius = style.cardRadius,
        .key = QStringLiteral("mine-membership-summary") }));
}

// Reads the text back from the label inside the row instead of storing it, and gives an empty
// string if no label of that name is found there.
QString MembershipCompactCard::trailingText() const
{
    const auto *trailing = m_row->findChild<QLabel *>(QStringLiteral("mine-membership-summary-trailing"));
    return trailing ? trailing->text() : QString();
}
