#pragma once

#include "components/post/publish_image_grid_item.h"

#include <QHash>
#include <QList>
#include <QWidget>

class PublishImageTile;
class QLabel;
class QPushButton;
class QToolButton;

// The publish editor's image grid: "n/9" with "排序" from two images on, the tiles in wrapping rows and, below
// nine images, an add tile. It shows what it is given and emits what the user asked for.
class PublishImageGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxImages = 9;

    explicit PublishImageGrid(QWidget *parent = nullptr);

    void setContent(const QList<PublishImageGridItem> &items, bool enabled);
    [[nodiscard]] QLabel *countLabel() const { return m_count; }
    [[nodiscard]] QPushButton *sortButton() const { return m_sort; }
    [[nodiscard]] QToolButton *addTile() const { return m_add; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void addRequested();
    void sortRequested();
    void deleteRequested(int localId);
    void retryRequested(int localId);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] int tileSide(int width) const;
    void place();

    QLabel *m_count = nullptr;
    QPushButton *m_sort = nullptr;
    QToolButton *m_add = nullptr;
    QList<PublishImageTile *> m_tiles;
};
