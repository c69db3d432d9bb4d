#pragma once

#include <QStringList>
#include <QWidget>

// The inner tab bar of the messages page: "聊天" and "好友" at the start of a white band, 24 pixels apart, the
// selected one green with a green underline as wide as its label, the other grey; no hover highlight, a faint
// green one for keyboard focus. Left and Right move the selection while it has focus.
class MessageTabBar final : public QWidget {
    Q_OBJECT

public:
    // Room at the start and the end for the focus highlight, which reaches this far past a label: the first
    // label starts this far in, so a bar placed at the band's start should be placed this much earlier.
    static constexpr int kFocusInset = 6;
    static constexpr int kIndicatorGap = 4; // between the label's lowest ink and its underline
    static constexpr int kHighlightPadding = 5; // of the focus highlight above the label and below the underline

    explicit MessageTabBar(QWidget *parent = nullptr);

    [[nodiscard]] int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    [[nodiscard]] QRect tabRect(int index) const;
    // Where a tab draws: its label's baseline, the underline below the label's ink and the focus highlight
    // around both.
    struct LabelGeometry {
        int baseline = 0;
        QRect indicator;
        QRect highlight;
    };
    [[nodiscard]] LabelGeometry labelGeometry(int index) const;
    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_labels;
    int m_current = 0;
};
