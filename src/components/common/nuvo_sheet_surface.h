#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

// The surface of the app's bottom sheets: the child on white (or the given background) with rounded top
// corners and square bottom corners, clipped.
class NuvoSheetSurface final : public QWidget {
    Q_OBJECT

public:
    explicit NuvoSheetSurface(QWidget *parent = nullptr);

    void setChild(QWidget *child);
    [[nodiscard]] QWidget *child() const { return m_child; }
    void setBackground(const QColor &background);
    void setTopCornerRadius(int radius);
    [[nodiscard]] int topCornerRadius() const { return m_radius; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<QWidget> m_child;
    QColor m_background;
    int m_radius;
};
