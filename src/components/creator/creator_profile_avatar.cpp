/*
 * Shows a creator's picture in a ringed circle, with a person glyph until it arrives. Painting
 * drives the loading: paintEvent looks in the loader's cache and, on a miss, starts one background
 * load per address. When that load ends, the widget repaints and looks in the cache again.
 */
#include "components/creator/creator_profile_avatar.h"

#include "async/fire_and_forget.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_icons.h"
#include "components/creator/creator_detail_style.h"
#include "platform/images/image_loader.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Used for both the load and the cache lookup, so the two ask for the same picture size.
constexpr QSize kCreatorAvatarDecode(256, 256);

// Takes its arguments by value because it can outlive the paint call that started it.
QCoro::Task<void> loadCreatorProfileAvatar(QPointer<ImageLoader> loader, QString url, QPointer<CreatorProfileAvatar> view)
{
    try {
        auto loading = loader->load(url, kCreatorAvatarDecode);
        co_await std::move(loading);
    } catch (...) {
        // The glyph stays.
        co_return;
    }
    // The widget may have been deleted, or given another address, during the wait.
    if (view && view->url() == url)
        view->update();
}

} // namespace

CreatorProfileAvatar::CreatorProfileAvatar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("creator-profile-avatar-picture"));
}

void CreatorProfileAvatar::setUrl(const QString &url)
{
    const QString address = url.trimmed();
    // Setting the same address again keeps m_requested, so it does not retry a failed load.
    if (address == m_url)
        return;
    m_url = address;
    m_requested = false;
    update();
}

void CreatorProfileAvatar::paintEvent(QPaintEvent *)
{
    const CreatorDetailStyle &s = CreatorDetailStyle::standard();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF outer = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(s.onCover);
    painter.drawEllipse(outer);
    const QRectF inner = outer.adjusted(s.avatarRing, s.avatarRing, -s.avatarRing, -s.avatarRing);
    QPainterPath clip;
    clip.addEllipse(inner);

    QImage image;
    if (!m_url.isEmpty()) {
        if (!m_loader)
            m_loader = ImageLoaderScope::loaderFor(this);
        if (m_loader) {
            image = m_loader->cached(m_url, kCreatorAvatarDecode);
            if (image.isNull() && !m_requested) {
                // Set before the load starts, so repaints during the wait or after a failure do
                // not start another.
                m_requested = true;
                fireAndForget(loadCreatorProfileAvatar(m_loader, m_url, QPointer<CreatorProfileAvatar>(this)));
            }
        }
    }
    if (image.isNull()) {
        painter.fillPath(clip, s.placeholder);
        // For a 59 px circle the inset is about 16.5 px, leaving a glyph of about 26 px.
        const qreal glyph = inner.width() * 0.28;
        NuvoIcons::paint(painter, NuvoIconShape::Person, inner.adjusted(glyph, glyph, -glyph, -glyph), s.accent);
        return;
    }
    painter.setClipPath(clip);
    // Fills the circle and crops the overhang: a 200 by 100 image in a 59 px circle becomes 118 by
    // 59 and loses 29.5 px at each side.
    const QSizeF scaled = QSizeF(image.size()).scaled(inner.size(), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF(inner.center() - QPointF(scaled.width() / 2, scaled.height() / 2), scaled), image);
}
