#pragma once

#include <QImage>
#include <QPointer>
#include <QSet>
#include <QString>

class ImageLoader;
class QColor;
class QFont;
class QPainter;
class QRect;
class QSize;
class QWidget;

// The round avatars a painting delegate draws. picture() answers the loader's cached picture, or asks for it once
// per address and repaints the target when it has come (a failed load is not asked again); paint() draws the
// picture clipped to a circle, or the initial on a round ground while there is none.
class PaintedAvatars final {
public:
    // target: the widget to repaint when a picture arrives (a list's viewport).
    void bind(ImageLoader *loader, QWidget *target);
    [[nodiscard]] bool hasLoader() const { return !m_loader.isNull(); }

    [[nodiscard]] QImage picture(const QString &url, const QSize &size) const;

    static void paint(QPainter *painter, const QRect &circle, const QImage &picture, const QString &initial,
        const QColor &ground, const QColor &ink, const QFont &font);
    // The name's avatar character (Text::avatarInitial), fallback for an empty name.
    [[nodiscard]] static QString initialOf(const QString &name, const QString &fallback);

private:
    void request(const QString &url, const QSize &size) const;

    QPointer<ImageLoader> m_loader;
    QPointer<QWidget> m_target;
    mutable QSet<QString> m_pending;
};
