/*
 * Shows the round avatar button in one of four states: spinner, remote picture, camera icon or
 * kept picture. setContent() picks the state, shows the matching child and lays the children out;
 * the kept picture is drawn by the tile's own paintEvent(), the rest by children stacked above it.
 * The remote image is created at the first address, and the rim is raised over everything so that
 * square content looks round. Children let clicks through, so the whole tile acts as one button.
 */
#include "pages/auth/avatar_picker_tile.h"

#include "components/auth/auth_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_spinner.h"
#include "utils/text.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace {

// Half a pixel in on each side, so the one-pixel border centred on this outline stays inside: in a
// 100-pixel tile the circle runs from 0.5 to 99.5 and its stroke from 0 to 100.
QRectF avatarCircle(const QWidget *widget)
{
    return QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

// Draws the picture covering the circle, clipped to it with smooth edges.
void paintCoveringCircle(QPainter &painter, const QImage &picture, const QRectF &circle)
{
    QPainterPath clip;
    clip.addEllipse(circle);
    // Saved and restored so the clip does not reach the caller's later drawing.
    painter.save();
    painter.setClipPath(clip);
    // Scales until the shorter side fills the circle: a 200 by 100 picture on a 99-pixel circle
    // becomes 198 by 99, and centring it cuts 49.5 from each end.
    const QSizeF cover = QSizeF(picture.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(circle.center() - QPointF(cover.width() / 2, cover.height() / 2), cover), picture);
    painter.restore();
}

// A child that paints with a function and lets every click through to the tile.
class AvatarTilePainted final : public QWidget {
public:
    using Painter = std::function<void(QPainter &, const QWidget *)>;

    AvatarTilePainted(Painter paint, QWidget *parent)
        : QWidget(parent)
        , m_paint(std::move(paint))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The function receives this widget, so it measures itself by the view's current size and
        // not the tile's.
        m_paint(painter, this);
    }

private:
    Painter m_paint;
};

} // namespace

AvatarPickerTile::AvatarPickerTile(QWidget *parent)
    : QAbstractButton(parent)
{
    const AuthStyle &style = AuthStyle::standard();
    setFixedSize(style.avatarTileSize, style.avatarTileSize);
    setCursor(Qt::PointingHandCursor);
    setObjectName(QStringLiteral("complete-profile-avatar-picker"));

    m_spinner = new NuvoSpinner(style.avatarSpinnerSize, style.avatarSpinnerStroke, style.brand, this);
    m_spinner->setObjectName(QStringLiteral("complete-profile-avatar-spinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_camera = new AvatarTilePainted(
        [](QPainter &painter, const QWidget *view) {
            NuvoIcons::paint(painter, NuvoIconShape::Camera, view->rect(), AuthStyle::standard().brand);
        },
        this);
    m_camera->setObjectName(QStringLiteral("complete-profile-camera-icon"));
    m_camera->setFixedSize(style.avatarIconSize, style.avatarIconSize);

    // The corners outside the circle in the page colour and the border: whatever lies below shows round.
    m_rim = new AvatarTilePainted(
        [](QPainter &painter, const QWidget *view) {
            const AuthStyle &style = AuthStyle::standard();
            const QRectF circle = avatarCircle(view);
            // The rectangle minus the circle leaves just the four corners, so the picture
            // underneath stays visible.
            QPainterPath outside;
            outside.addRect(QRectF(view->rect()));
            QPainterPath inside;
            inside.addEllipse(circle);
            painter.fillPath(outside.subtracted(inside), style.pageBackground);
            painter.setPen(QPen(style.avatarTileBorder, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(circle);
        },
        this);
    // Called last, since it uses the spinner, camera and rim made above. With no bytes, no address
    // and not busy, the tile starts with the camera.
    setContent(std::nullopt, QString(), false);
}

void AvatarPickerTile::setImageLoader(ImageLoader *loader)
{
    // Kept for a remote image that does not exist yet; ensureRemote() hands it over later.
    m_loader = loader;
    if (m_remote)
        m_remote->setLoader(loader);
}

void AvatarPickerTile::ensureRemote()
{
    if (m_remote)
        return;
    const int size = AuthStyle::standard().avatarTileSize;
    NuvoNetworkImageOptions options;
    options.fit = NuvoBoxFit::Cover;
    // Sharp on screens of twice the density.
    options.cacheWidth = 2 * size;
    options.cacheHeight = 2 * size;
    m_remote = new NuvoNetworkImage(std::move(options), this);
    m_remote->setObjectName(QStringLiteral("complete-profile-avatar-image"));
    m_remote->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (m_loader)
        m_remote->setLoader(m_loader);
    // On a load error: the kept picture, else the person outline.
    m_fallback = new AvatarTilePainted(
        [this](QPainter &painter, const QWidget *view) {
            const AuthStyle &style = AuthStyle::standard();
            const QRectF circle = avatarCircle(view);
            // m_kept is read at paint time, so the fallback follows later calls of setContent().
            if (!m_kept.isNull()) {
                paintCoveringCircle(painter, m_kept, circle);
                return;
            }
            const qreal icon = style.avatarIconSize;
            NuvoIcons::paint(painter, NuvoIconShape::Person,
                QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), style.brand);
        },
        nullptr);
    m_fallback->setObjectName(QStringLiteral("complete-profile-avatar-fallback"));
    m_remote->setErrorWidget(m_fallback);
}

void AvatarPickerTile::setContent(const std::optional<QByteArray> &bytes, const QString &address, bool busy)
{
    // Bytes that cannot be decoded give a null image, as no bytes do; the choice below still tells
    // the two apart by testing bytes.
    m_kept = bytes ? QImage::fromData(*bytes) : QImage();
    m_address = Text::trim(address);
    // The order sets the priority: busy hides everything else, an address beats kept bytes, and
    // the camera appears only when there is neither.
    if (busy)
        m_content = Content::Spinner;
    else if (!m_address.isEmpty())
        m_content = Content::RemoteImage;
    else if (!bytes)
        m_content = Content::Camera;
    else
        m_content = Content::KeptImage;

    // Done even while busy, so the address is already set when the spinner goes away. The fallback
    // is repainted because m_kept may have changed under the same address.
    if (!m_address.isEmpty()) {
        ensureRemote();
        // The same address again keeps the picture without loading it once more.
        m_remote->setUrl(m_address);
        m_fallback->update();
    }
    m_spinner->setVisible(m_content == Content::Spinner);
    m_camera->setVisible(m_content == Content::Camera);
    if (m_remote)
        m_remote->setVisible(m_content == Content::RemoteImage);
    place();
    // A remote image created just now lies on top of its older siblings and would cover the border
    // and corners.
    m_rim->raise();
    update();
}

void AvatarPickerTile::place()
{
    const QPoint centre = rect().center();
    // Sized before it is moved, because the centring uses its width and height.
    m_spinner->resize(m_spinner->sizeHint());
    m_spinner->move(centre - QPoint(m_spinner->width() / 2, m_spinner->height() / 2));
    m_camera->move(centre - QPoint(m_camera->width() / 2, m_camera->height() / 2));
    if (m_remote)
        m_remote->setGeometry(rect());
    m_rim->setGeometry(rect());
}

void AvatarPickerTile::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    place();
}

void AvatarPickerTile::paintEvent(QPaintEvent *)
{
    const AuthStyle &style = AuthStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle = avatarCircle(this);
    QPainterPath disc;
    disc.addEllipse(circle);
    painter.fillPath(disc, style.avatarTileBackground);
    // For bytes that could not be decoded, only the background disc is drawn here.
    if (m_content == Content::KeptImage && !m_kept.isNull())
        paintCoveringCircle(painter, m_kept, circle);
}
