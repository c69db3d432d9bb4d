#pragma once

#include <QAbstractButton>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

class ImageLoader;
class NuvoNetworkImage;
class NuvoSpinner;

// The round avatar tile of the complete-profile page. While busy it shows a small spinner; else, when the draft
// has an avatar address, the picture at that address covering the circle (on a load error the kept picture, or a
// person outline without one); else, without a kept picture, a camera icon; else the kept picture.
class AvatarPickerTile final : public QAbstractButton {
    Q_OBJECT

public:
    enum class Content { Spinner, RemoteImage, Camera, KeptImage };

    explicit AvatarPickerTile(QWidget *parent = nullptr);

    void setContent(const std::optional<QByteArray> &bytes, const QString &address, bool busy);
    // Tests hand in their own loader; the network image's default otherwise.
    void setImageLoader(ImageLoader *loader);

    [[nodiscard]] Content content() const { return m_content; }
    // The view of the avatar address; null until the draft has one.
    [[nodiscard]] NuvoNetworkImage *networkImage() const { return m_remote; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void ensureRemote();
    void place();

    Content m_content = Content::Camera;
    QImage m_kept;
    QString m_address;
    ImageLoader *m_loader = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QWidget *m_camera = nullptr;
    NuvoNetworkImage *m_remote = nullptr;
    QWidget *m_fallback = nullptr; // the network image's error view
    QWidget *m_rim = nullptr; // rounds whatever the children draw and draws the border over them
};
