/*
 * Shows a list of labels as a wheel whose chosen row is centred and drawn differently from its
 * neighbours. setLabels() fills the rows and showIndex() stores the choice in m_index, restyles
 * the rows and scrolls. A click takes the same path and then emits indexChosen, which calls from
 * code do not.
 */
#include "components/mine/mine_wheel_column.h"

#include "components/common/nuvo_label.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

MineWheelColumn::MineWheelColumn(const QString &key, QWidget *parent)
    : QListWidget(parent)
{
    const MineStyle &style = MineStyle::standard();
    setObjectName(key);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: none; }"
                                 "QListWidget::item { border: none; }"
                                 "QListWidget::item:selected { background: %1; border-radius: %2px; }")
                      .arg(nuvoCssColor(nuvoWithAlpha(style.brand, 0.08)))
                      .arg(style.account.selectionRadius));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int chosen = row(item);
        // A click on the row already chosen changes nothing, so listeners hear about real changes.
        if (chosen == m_index)
            return;
        showIndex(chosen);
        Q_EMIT indexChosen(chosen);
    });
}

void MineWheelColumn::setLabels(const QStringList &labels, int index)
{
    // Clearing and refilling would otherwise send out selection signals for half-built contents.
    const QSignalBlocker blocker(this);
    clear();
    const MineStyle &style = MineStyle::standard();
    for (const QString &label : labels) {
        auto *item = new QListWidgetItem(label, this);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, style.account.wheelItemHeight));
        item->setToolTip(nuvoPlainToolTip(label));
    }
    showIndex(index);
}

void MineWheelColumn::showIndex(int index)
{
    // The inner max keeps the upper bound from falling below 0, which std::clamp needs. With 5
    // labels an index of 9 becomes 4; with none it becomes 0.
    m_index = std::clamp(index, 0, std::max(0, count() - 1));
    restyle();
    if (count() == 0)
        return;
    const QSignalBlocker blocker(this);
    setCurrentRow(m_index);
    scrollToItem(item(m_index), QAbstractItemView::PositionAtCenter);
}

void MineWheelColumn::restyle()
{
    const MineStyle &style = MineStyle::standard();
    for (int i = 0; i < count(); ++i) {
        // Distance counts rows either way: with m_index 3, rows 2 and 4 get the near style, while
        // row 1 and row 5 get the far one.
        const int distance = std::abs(i - m_index);
        const NuvoTextStyle &text = distance == 0 ? style.account.wheelSelected : distance == 1 ? style.account.wheelNear : style.account.wheelFar;
        item(i)->setFont(text.font);
        item(i)->setForeground(text.color);
    }
}
