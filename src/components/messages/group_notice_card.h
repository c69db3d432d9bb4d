#pragma once

#include <QFrame>

// The look of every notice card: white fill, a 1-px light grey border and corner radius 16.
class GroupNoticeCard final : public QFrame {
    Q_OBJECT

public:
    explicit GroupNoticeCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
