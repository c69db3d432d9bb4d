/*
 * Binds the image upload interface to its network implementation, which is built anew over the new
 * client whenever the watched network client changes.
 */
#include "api/media/image_upload_providers.h"

#include "api/client/network_client_providers.h"
#include "api/media/network_image_upload_repository.h"
#include "providers/ref.h"

const Provider<std::shared_ptr<ImageUploadRepository>> imageUploadRepositoryProvider(
    "imageUploadRepositoryProvider", [](Ref &ref) -> std::shared_ptr<ImageUploadRepository> {
        return std::make_shared<NetworkImageUploadRepository>(ref.watch(networkClientProvider));
    });
