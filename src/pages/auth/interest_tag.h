#pragma once

#include <QPushButton>

// The pill of one interest: filled with the accent and a white, heavier label when selected; white with a dark
// label and a light outline otherwise. A click does not flip it: the owner sets the state it keeps.
class InterestTag final : public QPushButton {
    Q_OBJECT

public:
    explicit InterestTag(const QString &label, bool selected = false, QWidget *parent = nullptr);

    [[nodiscard]] bool isSelected() const { return isChecked(); }
    void setSelected(bool selected);

protected:
    void nextCheckState() override {}
};
