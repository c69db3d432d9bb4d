#pragma once

#include <QWidget>

// A rounded placeholder bar in the hairline colour, where text is still loading.
class MineSkeletonBar final : public QWidget {
    Q_OBJECT

public:
    explicit MineSkeletonBar(int width, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
