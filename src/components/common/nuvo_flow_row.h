#pragma once

#include <QList>
#include <QWidget>

// Lays its items out left to right inside its contents margins, wrapping to a new row when one does not fit; an
// item wider than a row is cut to it. As high as its rows, and 0 high while it holds none. Interest tags, a
// creator's interests and the publish editor's topics use it.
class NuvoFlowRow final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoFlowRow(int gap, QWidget *parent = nullptr);

    // The row takes the item over.
    void addItem(QWidget *item);
    // Replaces every item. The old ones are deleted once the current event is over: one of them may be the
    // sender of the click that changed the items.
    void setItems(const QList<QWidget *> &items);
    [[nodiscard]] const QList<QWidget *> &items() const { return m_items; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int arrange(int width, bool apply) const;

    int m_gap;
    QList<QWidget *> m_items;
};
