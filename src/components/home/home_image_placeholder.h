#pragma once

#include <QWidget>

class QPainter;
class QRectF;

enum class HomeImagePlaceholderVariant { Avatar, Banner, Post };

// The box shown for a home picture that is missing, loading or failed: pale green (with a light diagonal for
// banners and posts) and a faint centred icon: a person, a landscape or a picture.
class HomeImagePlaceholder final : public QWidget {
    Q_OBJECT

public:
    explicit HomeImagePlaceholder(HomeImagePlaceholderVariant variant, QWidget *parent = nullptr);

    [[nodiscard]] HomeImagePlaceholderVariant variant() const { return m_variant; }
    // Corner radius of the box; 0 (square) unless set. An avatar placeholder is clipped by its owner.
    void setRadius(qreal radius);

    // For delegates that paint the placeholder themselves.
    static void paint(QPainter &painter, const QRectF &rect, HomeImagePlaceholderVariant variant, qreal radius = 0);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HomeImagePlaceholderVariant m_variant;
    qreal m_radius = 0;
};
