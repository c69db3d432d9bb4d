#pragma once

class LocalPlatformMessenger;

// The desktop's answers on the system and text-processing channels, in place of a native host: clipboard text
// through AppClipboard, no text actions (the desktop offers none), and the inspection of voice files.
namespace DesktopPlatformHost {

void install(LocalPlatformMessenger &messenger);

} // namespace DesktopPlatformHost
