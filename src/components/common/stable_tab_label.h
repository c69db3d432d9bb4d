#pragma once

#include <QLabel>

// A tab label whose box is measured in bold, so turning the selected label bold does not move its neighbours.
// The caller's font weight and colour decide how it is drawn.
class StableTabLabel final : public QLabel {
    Q_OBJECT

public:
    StableTabLabel(const QString &text, qreal fontSize, QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

private:
    qreal m_fontSize;
};
