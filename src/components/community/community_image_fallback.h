#pragma once

#include <QWidget>

// The default stand-in for a community cover: a groups icon on a pale green square.
class CommunityImageFallback final : public QWidget {
    Q_OBJECT

public:
    explicit CommunityImageFallback(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
