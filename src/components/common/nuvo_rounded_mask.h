#pragma once

#include <QWidget>

class QResizeEvent;

// Clips a widget and everything inside it (children that paint square corners of their own) to its rect with
// rounded corners: call it from the widget's resize.
void applyNuvoRoundedMask(QWidget *widget, int radius);

// A plain box on a ground colour whose content is clipped to rounded corners.
class NuvoRoundedBox final : public QWidget {
public:
    NuvoRoundedBox(const QColor &ground, int radius, QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int m_radius;
};
