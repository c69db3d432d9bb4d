#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One outside-account provider under the sign-in form: its round 50 by 50 picture with the provider's name below,
// in a column 80 wide. Its accessible name is the name followed by "登录".
class SocialLoginTile final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kWidth = 80;
    static constexpr int kImageSize = 50;
    static constexpr int kLabelGap = 6;

    // Throws an invalid-argument ClientError for a provider other than "apple", "weixin" and "douyin".
    explicit SocialLoginTile(const QString &provider, QWidget *parent = nullptr);

    [[nodiscard]] const QString &provider() const { return m_provider; }

    // The bundled picture of the provider ("assets/images/optimized/figma/...webp"); the same refusal.
    [[nodiscard]] static QString assetPath(const QString &provider);
    // "Apple", "微信" or "抖音"; the same refusal.
    [[nodiscard]] static QString label(const QString &provider);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_provider;
    QPixmap m_image;
};
