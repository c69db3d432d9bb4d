#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

// Paints the rows of a PagedListModel: the status rows (spinner, the retry and load-more text buttons,
// the empty label and the end of the list) in the kit's look, and the item rows through the screen's
// own delegate (or as plain text when there is none).
class NuvoPagedListDelegate final : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit NuvoPagedListDelegate(QObject *parent = nullptr);

    // Paints and measures the item rows; not owned.
    void setItemDelegate(QAbstractItemDelegate *items);
    [[nodiscard]] QAbstractItemDelegate *itemDelegate() const { return m_items; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Mouse and key events on an item row go to the screen's delegate first (a button painted in the row).
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;

    // Rows that show a spinner are repainted while visible, so it turns.
    [[nodiscard]] static bool isSpinnerRow(const QModelIndex &index);
    // Rows that act when clicked: the retry and load-more text buttons.
    [[nodiscard]] static bool isActionRow(const QModelIndex &index);

private:
    QPointer<QAbstractItemDelegate> m_items;
};
