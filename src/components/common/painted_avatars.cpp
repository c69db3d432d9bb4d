/*
 * Gives a painting widget its avatar pictures without blocking the paint. picture returns what the
 * loader has cached at that moment; on a miss, request starts a load whose success updates the
 * bound target, and the paint that follows asks picture again. Until bind has supplied a loader,
 * picture returns null images, for which paint draws the initial.
 */
#include "components/common/painted_avatars.h"

#include "async/fire_and_forget.h"
#include "platform/images/image_loader.h"
#include "utils/text.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

void PaintedAvatars::bind(ImageLoader *loader, QWidget *target)
{
    m_loader = loader;
    m_target = target;
}

QImage PaintedAvatars::picture(const QString &url, const QSize &size) const
{
    const QString address = Text::trim(url);
    if (address.isEmpty() || !m_loader)
        return {};
    QImage cached = m_loader->cached(address, size);
    if (cached.isNull())
        request(address, size);
    return cached;
}

void PaintedAvatars::request(const QString &url, const QSize &size) const
{
    if (m_pending.contains(url))
        return;
    // Entries are not taken out again, which keeps a failed address from being loaded anew at each
    // paint.
    m_pending.insert(url);
    // Captures nothing: the coroutine copies its parameters into its own frame, while captures
    // would die with this local lambda as the load is still suspended.
    auto load = [](QPointer<ImageLoader> loader, QString address, QSize decodeSize,
                    QPointer<QWidget> target) -> QCoro::Task<void> {
        try {
            auto loading = loader->load(address, decodeSize);
            co_await std::move(loading);
        } catch (...) {
            // The initial stays; the next paint does not ask again.
            co_return;
        }
        // The widget may have been destroyed during the load; the QPointer is null then.
        if (target)
            target->update();
    };
    fireAndForget(load(m_loader, url, size, m_target));
}

void PaintedAvatars::paint(QPainter *painter, const QRect &circle, const QImage &picture, const QString &initial,
    const QColor &ground, const QColor &ink, const QFont &font)
{
    painter->save();
    if (picture.isNull()) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(ground);
        painter->drawEllipse(circle);
        painter->setPen(ink);
        painter->setFont(font);
        painter->drawText(circle, Qt::AlignCenter, initial);
    } else {
        QPainterPath clip;
        clip.addEllipse(QRectF(circle));
        painter->setClipPath(clip);
        painter->drawImage(QRectF(circle), picture);
    }
    painter->restore();
}

QString PaintedAvatars::initialOf(const QString &name, const QString &fallback)
{
    const QString initial = Text::avatarInitial(name);
    return initial.isEmpty() ? fallback : initial;
}
