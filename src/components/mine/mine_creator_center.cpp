/*
 * Builds the creator card from a title row and a row of text buttons described by a local table. A
 * click emits routeRequested() with the path from the button's table entry; navigation is left to
 * whoever is connected. The label is also the key by which button() finds a button again.
 */
#include "components/mine/mine_creator_center.h"

#include "components/mine/mine_glyph.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

MineCreatorCenter::MineCreatorCenter(QWidget *parent)
    : QWidget(parent)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-creator-center"));
    MineSettingRowOptions title;
    title.title = QStringLiteral("创作者中心");
    title.showChevron = false;
    // Created without a parent, because the row is handed to the section card as one of its
    // children below.
    auto *buttons = new QWidget;
    auto *row = new QHBoxLayout(buttons);
    // No top margin, so the buttons sit directly under the title row; the other sides get half the
    // card padding.
    row->setContentsMargins(s.home.cardPadding / 2, 0, s.home.cardPadding / 2, s.home.cardPadding / 2);
    // A new entry needs a label and a last path segment of its own, since button() searches by the
    // label and the object name is made from that segment.
    const struct {
        const char16_t *label;
        MineGlyph glyph;
        const char *path;
    } entries[] = {
        { u"我的主页", MineGlyph::Home, "/mine/creator-homepage" },
        { u"内容管理", MineGlyph::Article, "/mine/creator-content-management" },
        { u"创作者设置", MineGlyph::Tune, "/mine/creator-settings" },
    };
    for (const auto &entry : entries) {
        auto *button = new QPushButton(QString::fromUtf16(entry.label), buttons);
        NuvoTheme::setButtonKind(button, NuvoButtonKind::Text);
        button->setIcon(MineGlyphs::icon(entry.glyph, s.brand, s.home.centerButtonIconSize));
        button->setIconSize(QSize(s.home.centerButtonIconSize, s.home.centerButtonIconSize));
        const QString path = QString::fromLatin1(entry.path);
        // Takes what follows the last slash: "/mine/creator-homepage" gives
        // "mine-creator-center-creator-homepage".
        button->setObjectName(QStringLiteral("mine-creator-center-") + path.section(u'/', -1));
        // The path is captured by value, as the loop's local is gone by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, path] { Q_EMIT routeRequested(path); });
        row->addWidget(button);
    }
    row->addStretch();
    MineSectionCardOptions card;
    card.children = { new MineSettingRow(std::move(title)), buttons };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineSectionCard(std::move(card), this));
}

QAbstractButton *MineCreatorCenter::button(const QString &label) const
{
    // The search is recursive, since the buttons lie deeper than the direct children. The match is
    // on the exact text, and an unknown label gives null.
    for (QPushButton *button : findChildren<QPushButton *>()) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}
