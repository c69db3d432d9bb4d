#pragma once

#include <QColor>
#include <QWidget>

#include <array>

class QVariantAnimation;

// Three rounded segments telling which of the pages after the welcome page is shown; the active one is in
// the accent colour, and a change of the active segment fades the colours.
class GuideProgress final : public QWidget {
    Q_OBJECT

public:
    explicit GuideProgress(int active, QWidget *parent = nullptr);

    [[nodiscard]] int active() const { return m_active; }
    void setActive(int active);
    // The colour segment index is drawn in now (mid-fade while animating).
    [[nodiscard]] QColor segmentColor(int index) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_active;
    std::array<QColor, 3> m_from;
    std::array<QColor, 3> m_to;
    qreal m_progress = 1;
    QVariantAnimation *m_fade = nullptr;
};
