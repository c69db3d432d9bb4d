#pragma once

#include <QWidget>

// The product wordmark from the asset bundle: width wide and width * 28 / 123 high (not rounded), scaled to
// fit inside. Screens add any surrounding text themselves.
class MarovaneWordmark final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kAssetPath = ":/assets/images/brand/marovane_wordmark.png";
    static constexpr qreal kAspectWidth = 123;
    static constexpr qreal kAspectHeight = 28;

    explicit MarovaneWordmark(qreal width, QWidget *parent = nullptr);

    [[nodiscard]] static qreal heightFor(qreal width) { return width * kAspectHeight / kAspectWidth; }
    [[nodiscard]] qreal wordmarkWidth() const { return m_width; }
    [[nodiscard]] qreal wordmarkHeight() const { return heightFor(m_width); }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_width;
};
