#pragma once

#include <QListView>

// A list of cards laid out in full inside the home tab's scrolling column: it never scrolls itself and is
// always as high as its rows, which its delegate paints.
class HomePostListView final : public QListView {
    Q_OBJECT

public:
    explicit HomePostListView(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model) override;
    // The height of all rows at the current width, as the delegate measures them.
    [[nodiscard]] int rowsHeight() const;

protected:
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void fitToRows();
};
