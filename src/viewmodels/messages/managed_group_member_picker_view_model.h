#pragma once

#include "models/chat/chat_group_invitee.h"
#include "models/chat/chat_group_summary.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class PagedStore;
class ProviderContainer;
struct ChatGroupMember;

// What a screen that invites people hands the member picker: the group it manages to pick from, the selection so
// far (from any source), the people never offered (the user or the new group's owner, members, applicants) and how
// many invitees the whole selection may hold.
struct ManagedGroupMemberPickerArgs final {
    ChatGroupSummary group;
    QList<ChatGroupInvitee> initialSelection;
    qint64 currentUserId = 0;
    qint64 maxSelectionCount = 0;
    QSet<qint64> excludedUserIds;
};
Q_DECLARE_METATYPE(ManagedGroupMemberPickerArgs)

// Opens a managed group's member picker with the selection so far; its result is the whole new selection, none
// when the picker was left by its back button.
using ManagedGroupPicker = std::function<QCoro::Task<QVariant>(ManagedGroupMemberPickerArgs)>;

struct ManagedGroupMemberPickerState final {
    // Opened by its location, the picker first loads the group: ready once it is one the user manages.
    MemberPickerHolder::Readiness readiness = MemberPickerHolder::Readiness::ready;
    QString readinessMessage;
    // The whole selection, in the order it was made.
    QList<ChatGroupInvitee> selected;
    // The trimmed keyword the candidates are loaded for.
    QString keyword;

    friend bool operator==(const ManagedGroupMemberPickerState &, const ManagedGroupMemberPickerState &) = default;
};

// Picking invitees among the active members of a group the user manages, while creating a group or inviting people
// into one. The candidates are a paged store per keyword (pages of the group's active members, the user and the
// excluded people left out, a member met again shown once with its latest record, a repeated cursor ending the
// list); the selection starts as the caller's and is handed back whole, sorted by user id. Opened by the group's
// location alone, it loads the group first: a group the user owns or administers offers its members with nothing
// picked and the new group's invitee limit; any other says so.
class ManagedGroupMemberPickerViewModel final : public ScreenStateHolder<ManagedGroupMemberPickerState>,
                                                public MemberPickerHolder {
    Q_OBJECT

public:
    static constexpr int kPageSize = 50;
    static inline const QString kLoadFailedText = QStringLiteral("群成员加载失败");
    static inline const QString kMoreFailedText = QStringLiteral("更多群成员加载失败，请重试");
    static inline const QString kGroupFailedText = QStringLiteral("社群信息加载失败，请稍后重试");
    static inline const QString kNotManagedText = QStringLiteral("仅群主和管理员可选择该群成员");

    // The container must outlive the holder.
    ManagedGroupMemberPickerViewModel(
        ProviderContainer &container, ManagedGroupMemberPickerArgs args, QObject *parent = nullptr);
    // By the group's id alone: loads the group first.
    ManagedGroupMemberPickerViewModel(ProviderContainer &container, qint64 chatGroupId, QObject *parent = nullptr);
    ~ManagedGroupMemberPickerViewModel() override;

    void setToastSink(ToastSink toast) override { m_toast = std::move(toast); }
    [[nodiscard]] const ManagedGroupMemberPickerArgs &args() const { return m_args; }
    // The candidates for the keyword in force; replaced (candidatesChanged) by a search for another keyword.
    [[nodiscard]] const std::shared_ptr<PagedStore> &candidates() const { return m_candidates; }

    // Loads the candidates for the trimmed keyword; nothing when it is the one in force and its first page is not
    // loading.
    void search(const QString &keyword) override;
    // Ticks or unticks a member; a tick beyond the limit shows why instead.
    void toggle(const ChatGroupMember &member) override;
    [[nodiscard]] bool isSelected(qint64 userId) const override;
    // The line under a candidate: where the member is picked from, or how the present pick came.
    [[nodiscard]] QString sourceLabel(const ChatGroupMember &member) const;
    // The selection to close with, normalised and sorted by user id.
    [[nodiscard]] QList<ChatGroupInvitee> result() const;
    // Whether a choice may still be handed back: the session is the one the page was opened in.
    [[nodiscard]] bool isCurrent() const override;

    // The picker page's view of this holder.
    [[nodiscard]] QObject *holderObject() override { return this; }
    [[nodiscard]] MemberPickerTexts texts() const override;
    [[nodiscard]] Readiness readiness() const override { return state().readiness; }
    [[nodiscard]] QString readinessMessage() const override { return state().readinessMessage; }
    // Loads the group again after a failure.
    void retry() override;
    [[nodiscard]] std::shared_ptr<PagedStore> candidateStore() const override { return m_candidates; }
    [[nodiscard]] bool isLocked(qint64) const override { return false; }
    [[nodiscard]] QString subtitle(const ChatGroupMember &member) const override { return sourceLabel(member); }
    [[nodiscard]] qsizetype selectionCount() const override { return state().selected.size(); }
    [[nodiscard]] QVariant confirmResult() const override;
    void onChanged(QObject *context, std::function<void()> changed) override;
    void onCandidatesChanged(QObject *context, std::function<void()> changed) override;

Q_SIGNALS:
    void candidatesChanged();

protected:
    void showActionError(const QString &message) override;

private:
    // How the holder opens: with the caller's args, or with the group's id only (loadsGroup).
    struct Opening {
        ManagedGroupMemberPickerArgs args;
        bool loadsGroup = false;
    };
    ManagedGroupMemberPickerViewModel(ProviderContainer &container, Opening opening, QObject *parent);

    void loadFor(const QString &keyword);
    QCoro::Task<void> loadGroup();

    ProviderContainer &m_container;
    ManagedGroupMemberPickerArgs m_args;
    const SessionIdentity m_identity;
    std::shared_ptr<PagedStore> m_candidates;
    ToastSink m_toast;
};
