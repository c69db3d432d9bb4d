#pragma once

// The platform channels the consent-first messenger knows by name. Messages on every other channel (the chat
// and sound features, for example) pass through unchanged.
namespace PlatformChannels {

// Clipboard and system calls; JSON method codec.
inline constexpr char kSystem[] = "nuvo/platform";
// Text-processing services (the "process text" actions of a selection); standard method codec.
inline constexpr char kTextProcessing[] = "nuvo/processtext";
// Inspection of recorded voice files ("inspect"); standard method codec.
inline constexpr char kVoiceMedia[] = "com.pelvorix.cobo/voice_media";
// The host-kept journal of unreported group capture events ("readQueue", "writeQueue", "clearQueue"); standard
// method codec. The desktop installs no handler for it.
inline constexpr char kScreenCaptureControl[] = "com.pelvorix.cobo/screen_capture_control";
// The native App Store side: products, purchases, unfinished transactions, their events and the app-transaction
// statement; standard method codec. The desktop installs no handler for it.
inline constexpr char kMembershipStoreKit[] = "com.pelvorix.cobo/membership_storekit";

} // namespace PlatformChannels
