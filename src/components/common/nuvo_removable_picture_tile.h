#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class QToolButton;

// Metrics and colours of a picture tile, filled from the feature's style file.
struct NuvoPictureTileStyle final {
    int size = 0; // the square's side
    int radius = 0;
    QColor placeholder; // behind the picture, and alone where it does not decode
    int buttonSize = 0; // the round remove button
    int buttonInset = 0; // from the top and right edges
    QColor badge; // the remove button's disc
    QColor onBadge; // its cross
};

struct NuvoPictureTileContent final {
    QImage picture;
    QString key; // the tile's object name
    QString removeKey; // the remove button's object name
    QString removeText; // its tooltip and accessible name
    bool removable = true;
};

// A held picture: cropped to fill a rounded square, with a small round remove button over its top-right
// corner. The feature's tile derives from it for its names, its decoding and what a click opens.
class NuvoRemovablePictureTile : public QWidget {
    Q_OBJECT

public:
    NuvoRemovablePictureTile(NuvoPictureTileContent content, const NuvoPictureTileStyle &style, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *removeButton() const { return m_remove; }
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void removeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    NuvoPictureTileStyle m_style;
    QToolButton *m_remove = nullptr;
};
