#pragma once

#include "api/community/moderation_case.h"
#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class CommunityModerationRepository;
class ProviderContainer;

// The reason a manager gave for an answer: a code of the moderation reason table and an optional note.
struct ReportTaskAnswerReason final {
    QString code;
    std::optional<QString> note;
};

struct CommunityReportTaskDetailState final {
    std::optional<ModerationCase> moderationCase;
    std::optional<QString> error;
    bool loading = true;
    bool submitting = false;
    // The session identity moved on since the page opened: no case is shown.
    bool sessionChanged = false;
    // A toast to show once; the serial tells a new one from the last.
    quint64 messageSerial = 0;
    QString message;
    bool messageIsError = false;

    // The answer buttons show.
    [[nodiscard]] bool answerable() const { return !sessionChanged && moderationCase && moderationCase->canSubmit(); }

    friend bool operator==(const CommunityReportTaskDetailState &, const CommunityReportTaskDetailState &) = default;
};

// One report task of a community and its answer: "hide" (hide the content and hand it to the platform) or
// "refer" (hand it over unchanged). Each answer intent (action, reason and note) keeps one "Idempotency-Key"
// until it is confirmed, so a retry of the same answer cannot be taken twice.
class CommunityReportTaskDetailViewModel final : public ScreenStateHolder<CommunityReportTaskDetailState> {
    Q_OBJECT

public:
    static inline const QString kLoadFailed = QStringLiteral("详情加载失败，请重试");
    static inline const QString kSubmitted = QStringLiteral("已提交平台审核");
    static inline const QString kSubmitUnconfirmed = QStringLiteral("提交结果未确认，请刷新查看后重试");

    // Asks the manager for the reason of an answer (hide true for "hide"); none when the question was dismissed.
    using ReasonAsker = std::function<QCoro::Task<std::optional<ReportTaskAnswerReason>>(bool hide)>;

    // The container must outlive the holder.
    CommunityReportTaskDetailViewModel(ProviderContainer &container, qint64 communityId, qint64 caseId);
    ~CommunityReportTaskDetailViewModel() override;

    [[nodiscard]] qint64 communityId() const { return m_communityId; }
    [[nodiscard]] qint64 caseId() const { return m_caseId; }

    // Reads the case again; nothing while an answer is being submitted.
    [[nodiscard]] QCoro::Task<void> reload();
    // Answers the task with "hide" or "refer" after asking for the reason; one answer at a time.
    [[nodiscard]] QCoro::Task<void> answer(QString action, ReasonAsker askReason);
    // The identity now: another one than the page's hides the case and drops late answers.
    void sessionIdentityChanged(const SessionIdentity &identity);
    // The keys of the answer intents not yet confirmed (for the tests).
    [[nodiscard]] const QHash<QString, QString> &submissionKeys() const { return m_submissionKeys; }

protected:
    void showActionError(const QString &) override {}

private:
    [[nodiscard]] bool stillCurrent() const;
    void toast(const QString &message, bool error);

    ProviderContainer &m_container;
    const qint64 m_communityId;
    const qint64 m_caseId;
    const SessionIdentity m_session;
    std::shared_ptr<CommunityModerationRepository> m_repository;
    QHash<QString, QString> m_submissionKeys;
};
