#include "services/im/im_preference_sync_sources.h"

#include "services/im/im_preference_sync_exception.h"
#include "utils/clock.h"

// Until the conversation preference repository and the connection controller are wired in here, the
// synchroniser sees no pages and no connection, so every sync waits ("IM 尚未连接，通知偏好等待同步").

namespace {

QCoro::Task<ImPreferenceSyncPage> noPreferencePages(ImConversationKind, std::optional<QString>)
{
    throw ImPreferenceSyncException(ImPreferenceSyncException::Reason::IncompleteList);
    co_return ImPreferenceSyncPage {};
}

} // namespace

const Provider<ImPreferenceSyncPageReader> imPreferenceSyncPageReaderProvider(
    "imPreferenceSyncPageReaderProvider", [](Ref &) { return ImPreferenceSyncPageReader(noPreferencePages); });

const Provider<ImConnectionState> imPreferenceSyncConnectionStateProvider(
    "imPreferenceSyncConnectionStateProvider", [](Ref &) { return ImConnectionState::Disconnected; });

const Provider<Clock *> imNotificationPreferenceClockProvider(
    "imNotificationPreferenceClockProvider", [](Ref &) { return &Clock::system(); });
