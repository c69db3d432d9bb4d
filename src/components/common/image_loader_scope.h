#pragma once

class ImageLoader;
class QObject;
class QWidget;

// Which loader an image view draws from when none was handed to it: the nearest widget that carries one (the
// view itself, then its parents), else the one the application carries. Start-up attaches the process's loader
// to the application; a test or a second window can attach its own to a widget above its views.
class ImageLoaderScope final {
public:
    ImageLoaderScope() = delete;

    // The holder keeps a guarded pointer only (the loader's owner decides how long it lives); null detaches.
    static void attach(QObject *holder, ImageLoader *loader);
    // Null when no holder up the chain carries a live loader.
    [[nodiscard]] static ImageLoader *loaderFor(const QWidget *widget);
};
