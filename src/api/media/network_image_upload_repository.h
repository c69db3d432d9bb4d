#pragma once

#include "api/feed/content_policy_endpoint.h"
#include "api/media/image_upload_repository.h"
#include "utils/json.h"

#include <memory>

class NetworkClient;

// The form upload over the one network client; holds nothing else.
class NetworkImageUploadRepository final : public ImageUploadRepository {
public:
    explicit NetworkImageUploadRepository(std::shared_ptr<NetworkClient> client);

    [[nodiscard]] QCoro::Task<UploadedImage> uploadImage(QByteArray bytes, QString fileName, QString contentType,
        QString purpose, CancelTokenPtr cancelToken = {}, ProgressCallback onSendProgress = {}) override;

    // The answer's data as an UploadedImage; throws JsonFormatError (the client's invalid response) for an address
    // that is not http(s) with a host, or for an answer with neither address nor id.
    [[nodiscard]] static UploadedImage decodeAnswer(const Json &data, bool postImage);

private:
    std::shared_ptr<NetworkClient> m_client;
};
