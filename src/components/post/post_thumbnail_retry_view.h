#pragma once

#include <QAbstractButton>

// The failure view of a tile picture: "加载失败 · 点击重试" centred, or "重试" where the tile is too small for
// it; a click retries the picture.
class PostThumbnailRetryView final : public QAbstractButton {
    Q_OBJECT

public:
    static inline const QString kLongText = QStringLiteral("加载失败 · 点击重试");
    static inline const QString kShortText = QStringLiteral("重试");

    explicit PostThumbnailRetryView(QWidget *parent = nullptr);

    // The text shown at the current size.
    [[nodiscard]] QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
