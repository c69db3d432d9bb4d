#pragma once

#include <QWidget>

// The light three-colour diagonal gradient behind the intro guide, top left to bottom right.
class GuideBackground final : public QWidget {
    Q_OBJECT

public:
    explicit GuideBackground(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
