/*
 * Stores a loader as a dynamic property on a widget or the application, and finds it again by
 * walking up from a view. Attaching also ties the property to the loader's lifetime, so lookups
 * need no check of their own.
 */
#include "components/common/image_loader_scope.h"

#include "platform/images/image_loader.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char *kImageLoaderProperty = "nuvoImageLoader";

ImageLoader *carriedImageLoader(const QObject *holder)
{
    if (!holder)
        return nullptr;
    return qobject_cast<ImageLoader *>(holder->property(kImageLoaderProperty).value<QObject *>());
}

} // namespace

void ImageLoaderScope::attach(QObject *holder, ImageLoader *loader)
{
    if (!holder)
        return;
    // Stored as a plain QObject pointer, the same type that every read of the property asks for.
    holder->setProperty(kImageLoaderProperty, loader ? QVariant::fromValue<QObject *>(loader) : QVariant());
    if (!loader)
        return;
    // The property must never point at a destroyed loader; a later attach replaces it and is left alone.
    const QPointer<QObject> guard(holder);
    const QObject *attached = loader;
    // The address is only compared, never followed, because the loader is already being destroyed
    // when this runs.
    QObject::connect(loader, &QObject::destroyed, holder, [guard, attached] {
        if (guard && guard->property(kImageLoaderProperty).value<QObject *>() == attached)
            guard->setProperty(kImageLoaderProperty, QVariant());
    });
}

ImageLoader *ImageLoaderScope::loaderFor(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (ImageLoader *loader = carriedImageLoader(w))
            return loader;
    }
    // Reached only when no widget in the chain carries a loader.
    return carriedImageLoader(QCoreApplication::instance());
}
