#pragma once

#include "platform/session/session_identity.h"
#include "viewmodels/common/screen_state_holder.h"
#include "viewmodels/mine/help_feedback_args.h"
#include "viewmodels/mine/help_feedback_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

class ProviderContainer;
class QWidget;

// The help and feedback screen: the built-in questions and the feedback form. The account it was opened for is
// fixed when it opens; sending needs that account to be signed in still, while saving a text draft and copying
// the text work signed out too. Diagnostics go out only after the user ticked them and accepted the
// "diagnostic_feedback" terms. The idempotency key survives failed attempts and is renewed by any change of
// what would be sent.
class HelpFeedbackViewModel final : public ScreenStateHolder<HelpFeedbackState> {
    Q_OBJECT

public:
    // Whether the feature guarded by a legal scope may go on (asking the user when an update waits).
    using ScopeCheck = std::function<QCoro::Task<bool>(QString scope)>;

    static constexpr const char *kDiagnosticsScope = "diagnostic_feedback";

    // The container must outlive the holder. Without a scope check the guarded feature stays off until whoever
    // shows the screen answers it (setScopeCheck): asking needs a page to open above.
    HelpFeedbackViewModel(ProviderContainer &container, HelpFeedbackArgs args, ScopeCheck scopeCheck = {});
    ~HelpFeedbackViewModel() override;

    void setScopeCheck(ScopeCheck scopeCheck) { m_scopeCheck = std::move(scopeCheck); }

    [[nodiscard]] const QString &supportEmail() const { return m_supportEmail; }
    [[nodiscard]] const QString &draftKey() const { return m_draftKey; }
    // What would be sent or copied now.
    [[nodiscard]] QString submissionText() const;

    void setFaqQuery(const QString &text);
    // The type chosen on the sheet; ignored while submitting.
    void chooseType(FeedbackType type);
    // Cut at the field's limit; the state holds what the field should show.
    void setDescription(const QString &text);
    void setPhone(const QString &text);
    // The picker opens above parent.
    QCoro::Task<bool> pickEvidence(QWidget *parent);
    void removeEvidence(int index);
    void saveDraft();
    void restoreDraft();
    QCoro::Task<bool> copyFeedback();
    QCoro::Task<bool> setIncludeDiagnostics(bool include);
    QCoro::Task<bool> submit();

protected:
    void showActionError(const QString &message) override;

private:
    QCoro::Task<void> prepareDiagnostics();
    QCoro::Task<void> pickBody(ScreenAction &action, QWidget *parent);
    QCoro::Task<void> submitBody(ScreenAction &action);
    // Whether the diagnostics scope is accepted now; a failure of the check counts as no.
    QCoro::Task<bool> diagnosticsScopeAccepted();
    [[nodiscard]] bool sameSession() const;
    void markFormChanged(HelpFeedbackState &next) const;
    void showMessage(const QString &text);
    void setBusy(bool submitting, bool picking);

    ProviderContainer &m_container;
    ScopeCheck m_scopeCheck;
    const QString m_supportEmail;
    const QList<HelpFaqItem> m_faq;
    SessionIdentity m_session;
    QString m_draftKey;
};
