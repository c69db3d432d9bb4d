#pragma once

#include <QWidget>

// The product logo from the asset bundle, size by size, scaled to cover. Screens add any clipping or frame.
class MarovaneLogo final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kAssetPath = ":/assets/images/brand/marovane_logo.png";
    static constexpr int kDefaultSize = 80;

    explicit MarovaneLogo(int size = kDefaultSize, QWidget *parent = nullptr);

    [[nodiscard]] int logoSize() const { return m_size; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};
