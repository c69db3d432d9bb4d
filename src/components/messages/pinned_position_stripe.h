#pragma once

#include <QWidget>

// A thin vertical bar split into one segment per pin (at most ten), the displayed pin's segment in the strong
// accent and the others in a pale tint.
class PinnedPositionStripe final : public QWidget {
    Q_OBJECT

public:
    explicit PinnedPositionStripe(QWidget *parent = nullptr);

    void setPosition(int index, int count);
    // count clamped to 1 .. 10, and the highlighted segment clamped into them.
    [[nodiscard]] int segmentCount() const;
    [[nodiscard]] int activeSegment() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_index = 0;
    int m_count = 1;
};
