#pragma once

#include <QList>
#include <QWidget>

class HallOptionChip;

// Lays out equal cells in rows: the widest label plus padding (at least 72) decides how many columns fit,
// between 1 and 4; the cells then share the width, 8 px apart both ways.
class HallOptionGrid final : public QWidget {
    Q_OBJECT

public:
    explicit HallOptionGrid(QWidget *parent = nullptr);

    // Replaces the cells; the grid takes ownership.
    void setChips(const QList<HallOptionChip *> &chips);
    [[nodiscard]] const QList<HallOptionChip *> &chips() const { return m_chips; }

    [[nodiscard]] static int columnsFor(int availableWidth, int cellWidth);
    [[nodiscard]] int cellWidth() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QList<HallOptionChip *> m_chips;
};
