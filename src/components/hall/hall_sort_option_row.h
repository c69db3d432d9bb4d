#pragma once

#include <QAbstractButton>

// One row of the sort card: the label (accent when chosen) and a radio mark at the right; the whole row
// chooses the sort.
class HallSortOptionRow final : public QAbstractButton {
    Q_OBJECT

public:
    explicit HallSortOptionRow(const QString &label, QWidget *parent = nullptr);

    void setChosen(bool chosen);
    [[nodiscard]] bool isChosen() const { return m_chosen; }
    // A hairline along the bottom edge (all rows but the last).
    void setSeparated(bool separated);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_chosen = false;
    bool m_separated = false;
};
