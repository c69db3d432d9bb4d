#pragma once

#include <QString>

// Checks of downloaded voice files before they are played or reused.
namespace ImVoiceCache {

// Larger cached voice files are never trusted (28 MiB, the voice limit).
inline constexpr qint64 kMaxVoiceCacheBytes = 29360128;

} // namespace ImVoiceCache

// False for a missing, unreadable, empty or oversized file, and for an MP4 container whose top-level boxes do
// not cover the file exactly or lack "ftyp", "moov" or "mdat" (a cut-off download). Never throws.
[[nodiscard]] bool isUsableVoiceCache(const QString &path);

// The file name extension that the container's first bytes call for: "m4a", "amr", "wav", "ogg", "flac",
// "mp3", "aac", or "audio" when nothing matches. Throws a storage ClientError when the file cannot be read.
[[nodiscard]] QString voiceCacheExtension(const QString &path);
