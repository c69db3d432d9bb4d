#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

// One built-in avatar frame, scaled to fit inside the view. Without a known id, or when the picture cannot be
// loaded, it draws nothing and takes no space. It takes no pointer input.
class MembershipFrameImage final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipFrameImage(QWidget *parent = nullptr);

    void setFrameId(const std::optional<QString> &frameId);
    [[nodiscard]] const std::optional<QString> &frameId() const { return m_frameId; }
    [[nodiscard]] bool hasImage() const { return !m_image.isNull(); }

    [[nodiscard]] QSize sizeHint() const override;

    // The bundled picture at an asset path ("assets/..."), or a null image when it is missing or unreadable.
    [[nodiscard]] static QImage bundledImage(const QString &assetPath);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::optional<QString> m_frameId;
    QImage m_image;
};
