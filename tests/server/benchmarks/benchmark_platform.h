#pragma once

#include "app/local_platform.h"

#include <cstdio>
#include <memory>

// A local platform on the given folder with its request log off, started; null (with the reason printed) when it
// could not start.
inline std::unique_ptr<LocalPlatform> startBenchmarkPlatform(const QString &folder)
{
    LocalPlatform::Options options;
    options.dataDir = folder;
    options.requestLog = false;
    auto platform = std::make_unique<LocalPlatform>(options);
    if (!platform->start()) {
        std::fprintf(stderr, "platform did not start: %s\n", qPrintable(platform->error()));
        return nullptr;
    }
    return platform;
}
