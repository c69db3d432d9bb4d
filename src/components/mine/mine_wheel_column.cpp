#include "components/mine/mine_wheel_column.h"

#include "components/mine/mine_account_style.h"
#include "constants/theme/nuvo_css.h"

#include <QScrollBar>

#include <algorithm>
#include <cstdlib>

MineWheelColumn::MineWheelColumn(const QString &key, QWidget *parent)
    : QListWidget(parent)
{
    const MineAccountStyle &style = MineAccountStyle::standard();
    setObjectName(key);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setStyleSheet(QStringLiteral("QListWidget { background: transparent; outline: none; }"
                                 "QListWidget::item { border: none; }"
                                 "QListWidget::item:selected { background: %1; border-radius: %2px; }")
                      .arg(nuvoCssColor(nuvoWithAlpha(style.accent, 0.08)))
                      .arg(style.selectionRadius));
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        const int chosen = row(item);
        if (chosen == m_index)
            return;
        showIndex(chosen);
        Q_EMIT indexChosen(chosen);
    });
}

void MineWheelColumn::setLabels(const QStringList &labels, int index)
{
    const QSignalBlocker blocker(this);
    clear();
    const MineAccountStyle &style = MineAccountStyle::standard();
    for (const QString &label : labels) {
        auto *item = new QListWidgetItem(label, this);
        item->setTextAlignment(Qt::AlignCenter);
        item->setSizeHint(QSize(0, style.wheelItemHeight));
        item->setToolTip(label);
    }
    showIndex(index);
}

void MineWheelColumn::showIndex(int index)
{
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
    const MineAccountStyle &style = MineAccountStyle::standard();
    for (int i = 0; i < count(); ++i) {
        const int distance = std::abs(i - m_index);
        const NuvoTextStyle &text = distance == 0 ? style.wheelSelected : distance == 1 ? style.wheelNear : style.wheelFar;
        item(i)->setFont(text.font);
        item(i)->setForeground(text.color);
    }
}
