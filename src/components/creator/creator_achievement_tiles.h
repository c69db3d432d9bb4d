#pragma once

#include <QList>
#include <QWidget>

// The tiles of a creator's achievements: the lead tile across the whole width, then the others side by side
// while each keeps its minimum width, else one per row; every tile of a row is equally wide.
class CreatorAchievementTiles final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorAchievementTiles(QWidget *parent = nullptr);

    // The full-width tile on top; the widget takes it over.
    void setLead(QWidget *tile);
    // The tiles below it, in order; the widget takes them over.
    void addTile(QWidget *tile);
    // How many of the further tiles stand in one row at width.
    [[nodiscard]] int columnsAt(int width) const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The height the tiles need at width; places them when apply is set.
    int arrange(int width, bool apply) const;

    QWidget *m_lead = nullptr;
    QList<QWidget *> m_tiles;
};
