/*
 * Turns a list of menu items into setting rows inside a single section card. The rows are kept in
 * item order in m_rows, so rows().at(i) belongs to item i and dividers are not counted.
 */
#include "components/mine/mine_menu_section.h"

#include "components/mine/mine_card_divider.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"

#include <QVBoxLayout>

MineMenuSection::MineMenuSection(QList<MineMenuItem> items, QString key, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(key);
    MineSectionCardOptions card;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // The divider goes before each row but the first: three items give row, divider, row,
        // divider, row.
        if (i > 0)
            card.children.append(new MineCardDivider);
        MineSettingRowOptions row;
        row.title = items.at(i).title;
        row.value = items.at(i).value;
        row.onTap = items.at(i).onTap;
        row.key = items.at(i).key;
        auto *settingRow = new MineSettingRow(std::move(row));
        m_rows.append(settingRow);
        card.children.append(settingRow);
    }
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new MineSectionCard(std::move(card), this));
}
