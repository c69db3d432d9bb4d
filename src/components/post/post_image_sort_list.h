#pragma once

#include <QListView>

class PostImageSortModel;

// The rows of the image sort sheet. The mouse reorders through the up and down buttons or by dragging a row's
// handle (a drop line shows where it lands); the keyboard moves the current row with Alt+Up and Alt+Down
// (Ctrl works too), Up and Down changing the current row.
class PostImageSortList final : public QListView {
    Q_OBJECT

public:
    explicit PostImageSortList(PostImageSortModel *model, QWidget *parent = nullptr);

    [[nodiscard]] PostImageSortModel *sortModel() const { return m_model; }
    [[nodiscard]] int draggedRow() const { return m_dragRow; }
    // The gap (0 to rows) a drag at this viewport height would drop into.
    [[nodiscard]] int gapAt(int y) const;
    // Applies a drag of the row dropped into the gap: the row ends up at gap - 1 when the gap is below it.
    void dropInto(int row, int gap);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void moveRow(int from, int to);

    PostImageSortModel *m_model;
    int m_dragRow = -1;
    int m_dropGap = -1;
};
