/*
 * Builds the HttpImageLoader in a callback and hands it out as the ImageLoader interface.
 */
#include "platform/images/image_loader_provider.h"

#include "platform/images/http_image_loader.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ImageLoader>> imageLoaderProvider(
    "imageLoaderProvider", [](Ref &) -> std::shared_ptr<ImageLoader> { return std::make_shared<HttpImageLoader>(); });
