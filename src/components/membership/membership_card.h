#pragma once

#include <QWidget>

// The full-width box every membership block sits in: 16 inner spacing, radius 16, a thin light border; white, or a
// light green tint when highlighted.
class MembershipCard final : public QWidget {
    Q_OBJECT

public:
    // The card takes ownership of child.
    explicit MembershipCard(QWidget *child, bool highlighted = false, QWidget *parent = nullptr);

    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    [[nodiscard]] QColor background() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_highlighted;
};
