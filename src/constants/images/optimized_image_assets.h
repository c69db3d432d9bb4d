#pragma once

#include <QString>

// Pictures shipped twice: the design exports and some large illustrations have smaller pre-converted WebP
// copies under "assets/images/optimized/"; image views draw those instead.
class OptimizedImageAssets final {
public:
    OptimizedImageAssets() = delete;

    // The optimized copy's path for a listed picture; any other path unchanged.
    [[nodiscard]] static QString resolve(const QString &path);
};

// The host of the test object-storage bucket, whose plain-HTTP addresses image views upgrade to HTTPS.
inline constexpr const char *kTestOssBucketHost = "marovane-test.oss-cn-hangzhou.aliyuncs.com";
