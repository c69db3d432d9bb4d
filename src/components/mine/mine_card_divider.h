#pragma once

#include <QWidget>

// The hairline between two rows of a card: 1 high, from 18 off the left edge to the right edge.
class MineCardDivider final : public QWidget {
    Q_OBJECT

public:
    explicit MineCardDivider(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
