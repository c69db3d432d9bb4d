#pragma once

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;
class QSize;
class QString;
class QWidget;

// The pictures of the painted companion cards (covers and staff avatars) through the app's image loader, as the
// other painted lists have theirs: answered once loaded, a null image until then and for an address that failed.
using CompanionCardPictureAt = std::function<QImage(const QString &url, const QSize &size)>;

// Pictures kept by owner, whose going away stops the loads that run; repaint runs when one has arrived. A picture
// is decoded at twice the asked size (cover cropping keeps it sharp).
[[nodiscard]] CompanionCardPictureAt companionCardPictures(QWidget *owner, std::function<void()> repaint);

// Draws the picture over box, covering it and centred (the part outside is cut off).
void companionPaintCoverPicture(QPainter &painter, const QRectF &box, const QImage &picture);
