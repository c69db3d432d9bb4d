/*
 * Wires the notice controller to the session, its repository and the neighbouring providers. The
 * controller is built anew when the watched session key or repository provider changes. The
 * callbacks it receives read their providers only when called, and first check that the build they
 * belong to is still mounted.
 */
#include "viewmodels/messages/group_notice_controller_providers.h"

#include "api/chat/group_notice_repository_providers.h"
#include "platform/session/session_providers.h"
#include "providers/ref.h"
#include "providers/selection.h"
#include "services/chat/chat_group_membership_refresh_coordinator.h"
#include "viewmodels/messages/message_center_summary_providers.h"

const Provider<GroupNoticeSessionKey> groupNoticeSessionKeyProvider(
    "groupNoticeSessionKeyProvider", [](Ref &ref) {
        return ref.watch(select(sessionStoreProvider, [](const SessionState &state) { return GroupNoticeSessionKey::of(state); }));
    });

const NotifierProvider<GroupNoticeController> groupNoticeControllerProvider
    = NotifierProvider<GroupNoticeController>::autoDispose("groupNoticeControllerProvider", [](Ref &ref) {
          (void)ref.watch(groupNoticeSessionKeyProvider);
          GroupNoticeController::Dependencies deps;
          deps.repository = ref.watch(groupNoticeRepositoryProvider);
          const Ref self = ref;
          // Read at call time instead of captured, so the controller can compare the key its work
          // started with against the present one.
          deps.sessionKey = [self] {
              // A key that equals no session once this build is over.
              return self.mounted() ? self.read(groupNoticeSessionKeyProvider) : GroupNoticeSessionKey { SessionIdentity { -1, std::nullopt }, false };
          };
          // Not a coroutine itself: it passes on the notifier's task or, once unmounted, one that
          // completes at once, so the caller can await either.
          deps.refreshSummary = [self]() -> QCoro::Task<void> {
              if (!self.mounted())
                  return []() -> QCoro::Task<void> { co_return; }();
              return self.read(messageCenterSummaryProvider.notifier())->refreshSilently();
          };
          // An approved application makes the group's screens reload.
          deps.markGroupChanged = [self](qint64 groupId) {
              if (self.mounted())
                  self.read(chatGroupMembershipRefreshProvider.notifier())->markGroupChanged(groupId);
          };
          deps.invalidate = [self] {
              if (self.mounted())
                  self.invalidateSelf();
          };
          return std::make_shared<GroupNoticeController>(std::move(deps));
      });
