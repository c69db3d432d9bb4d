#pragma once

#include <QAbstractButton>

// One cell of the filter page's option grids: a category chip (filled accent when selected) or a follower
// preset (accent border and text on pale green when chosen). At least 44 px high, its label centred.
class HallOptionChip final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Look { Category, Preset };

    HallOptionChip(const QString &text, Look look, QWidget *parent = nullptr);

    void setSelected(bool selected);
    [[nodiscard]] bool isSelected() const { return m_selected; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    bool m_selected = false;
};
