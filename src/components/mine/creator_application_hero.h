#pragma once

#include <QWidget>

// The full-width brand band on top of the creator application form, with its two centred lines.
class CreatorApplicationHero final : public QWidget {
    Q_OBJECT

public:
    explicit CreatorApplicationHero(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
