#pragma once

#include <QWidget>

#include <functional>

// The small switch of settings rows. It shows `value` and never flips itself: a tap calls onChanged with the
// opposite value and the owner shows the new state (setValue). Without onChanged it is disabled.
// Standalone, its whole 48 by 44 footprint is the tap target; embedded in a row that takes taps itself it is
// 40 by 28.
class MineCompactSwitch final : public QWidget {
    Q_OBJECT

public:
    using OnChanged = std::function<void(bool)>;

    MineCompactSwitch(bool value, OnChanged onChanged, bool embedded = false, QWidget *parent = nullptr);

    [[nodiscard]] bool value() const { return m_value; }
    void setValue(bool value);
    [[nodiscard]] bool isEmbedded() const { return m_embedded; }
    [[nodiscard]] bool hasOnChanged() const { return bool(m_onChanged); }
    // The drawn track, centred in the footprint.
    [[nodiscard]] QRect trackRect() const;

Q_SIGNALS:
    void toggled(bool requested);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void toggle();

    bool m_value;
    OnChanged m_onChanged;
    bool m_embedded;
    bool m_pressed = false;
};
