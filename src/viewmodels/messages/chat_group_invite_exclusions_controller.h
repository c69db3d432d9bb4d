#pragma once

#include "async/completer.h"
#include "providers/notifier_provider.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QList>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <memory>

class ChatGroupRepository;

// Whose invitation the server would refuse anyway: the group's active members and pending applicants, as far as
// scanned. Only an owner or administrator may read those lists; for anyone else the server alone judges.
struct ChatGroupInviteExclusionsState final {
    QList<qint64> excludedUserIds; // above 0, in the order found
    bool isLoading = true;
    bool activeMembersLoaded = false;
    bool pendingApplicationsLoaded = false;
    bool serverValidationOnly = false;
    bool hasPartialFailure = false;

    friend bool operator==(const ChatGroupInviteExclusionsState &, const ChatGroupInviteExclusionsState &) = default;
};

// The scope of one exclusions list.
struct ChatGroupInviteExclusionScope final {
    bool canManageMembers = false;
    qint64 chatGroupId = 0;

    friend bool operator==(const ChatGroupInviteExclusionScope &, const ChatGroupInviteExclusionScope &) = default;
};
[[nodiscard]] size_t qHash(const ChatGroupInviteExclusionScope &scope, size_t seed = 0);

// Scans both lists page by page in the background, publishing after every page; a scan ends on the last page, a
// repeated cursor, a failure, disposal or a newer refresh. Never fails its caller.
class ChatGroupInviteExclusionsController final : public ScreenStateHolder<ChatGroupInviteExclusionsState> {
    Q_OBJECT

public:
    ChatGroupInviteExclusionsController(std::shared_ptr<ChatGroupRepository> repository, ChatGroupInviteExclusionScope scope);
    ~ChatGroupInviteExclusionsController() override;

    // Starts new scans; completes when they have ended.
    QCoro::Task<void> refresh();
    // Completes when the scans of the latest refresh have ended.
    [[nodiscard]] QCoro::Task<void> scansDone();

protected:
    // A failed scan is recorded in the state, never shown as a message.
    void showActionError(const QString &) override {}

private:
    enum class ScanKind { members, applications };
    // Scans one list through the screen action, which ends at once on disposal or a newer refresh.
    QCoro::Task<void> scan(ScanKind kind);
    QCoro::Task<void> scanPages(ScreenAction &action, ScanKind kind);
    void merge(const QList<qint64> &ids);
    // Records how a scan of the current refresh ended.
    void scanEnded(ScanKind kind, bool failed);

    std::shared_ptr<ChatGroupRepository> m_repository;
    ChatGroupInviteExclusionScope m_scope;
    quint64 m_generation = 0; // moves with every refresh and on destruction: the actions of before end
    Completer<void> m_done; // settled when the scans of the latest refresh have ended
};

extern const NotifierProviderFamily<ChatGroupInviteExclusionsController, ChatGroupInviteExclusionScope>
    chatGroupInviteExclusionsProvider;
