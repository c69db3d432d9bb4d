#pragma once

#include "components/share/share_qr_code.h"
#include "models/share/share_link.h"

#include <QWidget>

class NuvoNetworkImage;
class QPainter;

// The share poster of one link, designed at 360 x 480 logical pixels and drawn scaled to the widget's size (a
// 3:4 box); paintPoster() draws the same poster onto any painter, which is how the PNG is captured. Fonts
// are in pixels, so the user's text size never changes a poster.
class SharePosterCanvas final : public QWidget {
    Q_OBJECT

public:
    explicit SharePosterCanvas(ShareLink link, QWidget *parent = nullptr);

    [[nodiscard]] const ShareLink &link() const { return m_link; }
    [[nodiscard]] const ShareQrCode &qrCode() const { return m_qr; }
    // The picture the poster shows (avatar or cover), still loading or not; null for the placeholder.
    [[nodiscard]] NuvoNetworkImage *picture() const { return m_picture; }

    // Draws the poster in canvas coordinates (0, 0, 360, 480).
    void paintPoster(QPainter &painter) const;

    // "12 赞  ·  3 评论": the counts of the type's keys that the metrics hold, in the type's order.
    [[nodiscard]] static QString metricSummary(const QString &targetType, const QMap<QString, qint64> &metrics);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override { return width * 4 / 3; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void paintHero(QPainter &painter, const QRectF &box) const;

public:
    // Rounds the corners of the on-screen drawing only (the preview box); the captured poster stays square.
    void setCornerRadius(int radius) { m_cornerRadius = radius; update(); }

private:

    ShareLink m_link;
    ShareQrCode m_qr;
    NuvoNetworkImage *m_picture = nullptr;
    bool m_creatorAvatar = false;
    int m_cornerRadius = 0;
};
