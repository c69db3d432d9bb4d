#pragma once

#include <QListView>

// A list of cards laid out in full inside the home tab's scrolling column: it never scrolls itself and is
// always as high as its rows, which its delegate paints.
class HomePostListView final : public QListView {
    Q_OBJECT

public:
    explicit HomePostListView(QWidget *parent = nullptr);

protected:
    void updateGeometries() override;
    void wheelEvent(QWheelEvent *event) override;
};
