#pragma once

#include <QWidget>

// The skeleton of a collection's first load: four grey blocks with curved corners, tall and short by turns.
class MineCollectionLoadingState final : public QWidget {
    Q_OBJECT

public:
    explicit MineCollectionLoadingState(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
