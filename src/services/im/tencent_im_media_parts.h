#pragma once

#include "models/im/im_enums.h"
#include "services/im/im_binary_source.h"

#include <QString>

#include <optional>

class ImMediaDraft;

// What the chat client needs of the outgoing media draft and of the voice cache checks, in one place.

struct TencentImMediaDraftParts final {
    ImMessageKind kind = ImMessageKind::Unsupported;
    ImBinarySource source;
};

[[nodiscard]] TencentImMediaDraftParts tencentImMediaDraftParts(const ImMediaDraft &draft);

namespace TencentImVoiceFiles {

// A usable earlier copy named baseName "." one of the voice extensions in the folder.
[[nodiscard]] std::optional<QString> findCached(const QString &directory, const QString &baseName);
// Whether a file may be played from the cache (present, not empty, within the voice limit, complete).
[[nodiscard]] bool isUsable(const QString &path);
// Names a freshly downloaded file after its format; an unusable file is deleted and the voice-unavailable
// failure thrown.
[[nodiscard]] QString adoptDownloaded(const QString &path, const QString &directory, const QString &baseName);

} // namespace TencentImVoiceFiles
