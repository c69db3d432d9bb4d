#pragma once

#include "models/chat/chat_group_member.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Clock;
class ClockTimer;
class PagedStore;
class ProviderContainer;

struct GroupOwnerSelectionState final {
    // The candidates, in list order: every active member but the owner.
    QList<ChatGroupMember> members;
    bool hasMore = true;
    bool loading = false;
    bool failed = false;

    friend bool operator==(const GroupOwnerSelectionState &, const GroupOwnerSelectionState &) = default;
};

// "选择新群主": the owner picks the member who is to become the next owner; the page only chooses, its caller
// transfers. Pages through the group's active members by keyword (a paged store per keyword, whose rows the state
// mirrors); a cursor seen before ends the list without an error, and a search voids the loads it supersedes.
class GroupOwnerSelectionViewModel final : public ScreenStateHolder<GroupOwnerSelectionState>,
                                           public MemberPickerHolder {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kSearchPause { 300 };

    // The container and the clock must outlive the holder.
    GroupOwnerSelectionViewModel(
        ProviderContainer &container, qint64 chatGroupId, Clock &clock, QObject *parent = nullptr);
    ~GroupOwnerSelectionViewModel() override;

    void start();
    // The next page (again after a failure), or with reset the first one again.
    QCoro::Task<void> load(bool reset = false);
    // After a pause, the first page for the text.
    void search(const QString &text) override;
    // Whether a tap on a candidate may close the page with it: the session is the one the page was made in.
    [[nodiscard]] bool maySelect() const;

    // The picker page's view of this holder: one tap chooses.
    [[nodiscard]] QObject *holderObject() override { return this; }
    [[nodiscard]] MemberPickerTexts texts() const override;
    [[nodiscard]] Readiness readiness() const override { return Readiness::ready; }
    [[nodiscard]] QString readinessMessage() const override { return {}; }
    void retry() override { }
    [[nodiscard]] std::shared_ptr<PagedStore> candidateStore() const override { return m_candidates; }
    void toggle(const ChatGroupMember &) override { }
    [[nodiscard]] bool isSelected(qint64) const override { return false; }
    [[nodiscard]] bool isLocked(qint64) const override { return false; }
    [[nodiscard]] QString subtitle(const ChatGroupMember &member) const override;
    [[nodiscard]] qsizetype selectionCount() const override { return 0; }
    [[nodiscard]] QVariant confirmResult() const override { return {}; }
    [[nodiscard]] bool singleChoice() const override { return true; }
    [[nodiscard]] QVariant chosen(const ChatGroupMember &member) const override;
    [[nodiscard]] bool isCurrent() const override { return maySelect(); }
    void setToastSink(ToastSink) override { }
    void onChanged(QObject *context, std::function<void()> changed) override;
    void onCandidatesChanged(QObject *context, std::function<void()> changed) override;

Q_SIGNALS:
    void candidatesChanged();

protected:
    void showActionError(const QString &) override { }

private:
    void mirror();

    ProviderContainer &m_container;
    const qint64 m_chatGroupId;
    Clock &m_clock;
    const SessionIdentity m_identity;
    QString m_searchText;
    std::shared_ptr<PagedStore> m_candidates;
    std::unique_ptr<ClockTimer> m_searchTimer;
};
