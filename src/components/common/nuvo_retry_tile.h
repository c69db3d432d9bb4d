#pragma once

#include <QAbstractButton>

// The failure view of a thumbnail: a light tile with a refresh icon; a click retries.
class NuvoRetryTile final : public QAbstractButton {
    Q_OBJECT

public:
    static inline const QString kAccessibleLabel = QStringLiteral("图片加载失败，点击重试");

    explicit NuvoRetryTile(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
