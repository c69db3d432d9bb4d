#pragma once

#include <QString>
#include <QWidget>

class NuvoNetworkImage;
class QLabel;

// A 4:3 sample picture with rounded corners showing where and how the nickname watermark lands on published images:
// at the bottom right, on one line, outlined in black and filled in white, sized by the frame. Passive.
class PostWatermarkPreview final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kSamplePicture = QStringLiteral("assets/images/optimized/figma/home_banner.webp");

    struct MarkMetrics {
        qreal fontSize = 0;
        qreal margin = 0;
        qreal strokeWidth = 0;
    };

    PostWatermarkPreview(QString watermarkText, bool enabled, QWidget *parent = nullptr);

    void setContent(const QString &watermarkText, bool enabled);
    [[nodiscard]] const QString &watermarkText() const { return m_text; }
    [[nodiscard]] bool isMarkShown() const { return m_enabled; }
    // The mark's view (key "creator-watermark-preview-nickname"), hidden when the watermark is off.
    [[nodiscard]] QWidget *mark() const { return m_mark; }

    // From the frame's shorter side s: font 0.035 s within 8 to 48, margin 0.025 s but at least 4, outline
    // 0.09 of the font but at least 1.
    [[nodiscard]] static MarkMetrics markMetrics(const QSizeF &frame);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_text;
    bool m_enabled = false;
    NuvoNetworkImage *m_picture = nullptr;
    QWidget *m_mark = nullptr;
};
