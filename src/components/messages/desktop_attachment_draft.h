#pragma once

#include "models/im/im_binary_source.h"

#include <qcoro/qcorotask.h>

#include <functional>

// The one attachment staged in the composer until the user sends or removes it.
struct DesktopAttachmentDraft final {
    ImBinarySource source;
    bool isImage = false;
    bool failed = false; // nothing in this build marks a draft failed
    // Releases whatever the source holds; none for a picked file.
    std::function<QCoro::Task<void>()> onDiscard;

    [[nodiscard]] QCoro::Task<void> discard() const;
};
