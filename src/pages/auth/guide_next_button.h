#pragma once

#include <QAbstractButton>

// The round filled button with a forward arrow that moves the intro guide to its next page.
class GuideNextButton final : public QAbstractButton {
    Q_OBJECT

public:
    explicit GuideNextButton(QWidget *parent = nullptr);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};
