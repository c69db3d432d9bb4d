#pragma once

#include <QString>

#include <optional>

// One stored image as the upload answered it: at least one of the two is present.
struct UploadedImage final {
    // Empty, or an absolute http(s) address with a host.
    QString url;
    // The post source id for post images, the asset id for every other purpose.
    std::optional<QString> assetId;

    // The trimmed address; throws ClientError::mediaFormat "公开图片上传响应缺少地址" when empty.
    [[nodiscard]] QString requireUrl() const;
    // The trimmed id; throws ClientError::mediaFormat "受控图片上传响应缺少资产标识" when empty or absent.
    [[nodiscard]] QString requireAssetId() const;

    friend bool operator==(const UploadedImage &, const UploadedImage &) = default;
};
