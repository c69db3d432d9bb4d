#pragma once

#include "api/mine/feedback_type.h"
#include "pages/mine/feedback_evidence.h"
#include "pages/mine/help_feedback_args.h"
#include "stores/auth/session_identity.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class FeedbackDiagnosticsPanel;
class FeedbackTypeField;
class FeedbackUploadTile;
class MineDetailScaffold;
class ProviderContainer;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RouteNavigator;

// "帮助与反馈": the built-in questions and the feedback form. The account it was opened for is fixed when it opens;
// sending needs that account to be signed in still, while saving a text draft and copying the text work signed
// out too. Diagnostics go out only after the user ticked them and accepted the "diagnostic_feedback" terms.
// The idempotency key survives failed attempts and is renewed by any change of what would be sent.
class HelpFeedbackPage final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;

    explicit HelpFeedbackPage(ProviderContainer &container, HelpFeedbackArgs args = {}, QWidget *parent = nullptr);
    ~HelpFeedbackPage() override;

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    void setBackAction(std::function<void()> back) { m_back = std::move(back); }

    // The page's operations (public so the views' signals and tests reach the same code).
    QCoro::Task<void> selectType();
    QCoro::Task<void> pickEvidence();
    void saveDraft();
    void restoreDraft();
    QCoro::Task<void> copyFeedback();
    QCoro::Task<void> setIncludeDiagnostics(bool include);
    QCoro::Task<void> submit();
    void removeEvidence(int index);
    void setFaqQuery(const QString &text);

    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool picking() const { return m_picking; }
    [[nodiscard]] FeedbackType type() const { return m_type; }
    [[nodiscard]] const QString &idempotencyKey() const { return m_idempotencyKey; }
    [[nodiscard]] const QList<FeedbackEvidence> &evidence() const { return m_evidence; }
    [[nodiscard]] const std::optional<QString> &diagnostics() const { return m_diagnostics; }
    [[nodiscard]] bool includeDiagnostics() const { return m_includeDiagnostics; }
    [[nodiscard]] const QString &draftKey() const { return m_draftKey; }
    // What would be sent or copied now.
    [[nodiscard]] QString submissionText() const;
    // The questions shown for the current query.
    [[nodiscard]] QStringList visibleQuestions() const;

    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }
    [[nodiscard]] QPushButton *reportsAction() const { return m_reports; }
    [[nodiscard]] QLabel *prefixLabel() const { return m_prefix; }
    [[nodiscard]] QLineEdit *faqSearchField() const { return m_search; }
    [[nodiscard]] QToolButton *faqClearButton() const { return m_searchClear; }
    [[nodiscard]] QLabel *faqEmptyLabel() const { return m_faqEmpty; }
    [[nodiscard]] FeedbackTypeField *typeField() const { return m_typeField; }
    [[nodiscard]] QPlainTextEdit *descriptionField() const { return m_description; }
    [[nodiscard]] QLabel *descriptionCounter() const { return m_counter; }
    [[nodiscard]] FeedbackDiagnosticsPanel *diagnosticsPanel() const { return m_panel; }
    [[nodiscard]] FeedbackUploadTile *uploadTile() const { return m_uploadTile; }
    [[nodiscard]] QWidget *evidenceRow() const { return m_evidenceRow; }
    [[nodiscard]] QLineEdit *phoneField() const { return m_phone; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }

private:
    QWidget *buildForm();
    QCoro::Task<void> prepareDiagnostics();
    // Whether the diagnostics scope is accepted now (asking for it when pending); a failure counts as no.
    QCoro::Task<bool> diagnosticsScopeAccepted();
    [[nodiscard]] bool sameSession() const;
    [[nodiscard]] bool authenticated() const;
    void markFormChanged();
    void showMessage(const QString &text);
    void setBusy(bool submitting, bool picking);
    void limitDescription();
    void renderFaq();
    void renderEvidence();
    void renderPanel();
    void renderControls();
    void renderReportsAction();

    ProviderContainer &m_container;
    const HelpFeedbackArgs m_args;
    const QString m_supportEmail;
    NavigatorLookup m_navigatorOf;
    std::function<void()> m_back;

    SessionIdentity m_session;
    QString m_draftKey;
    QList<FeedbackEvidence> m_evidence;
    FeedbackType m_type;
    QString m_idempotencyKey;
    QString m_faqQuery;
    bool m_submitting = false;
    bool m_picking = false;
    std::optional<QString> m_diagnostics;
    bool m_includeDiagnostics = false;
    bool m_moderationEnabled = false;

    MineDetailScaffold *m_scaffold = nullptr;
    QPushButton *m_reports = nullptr;
    QLabel *m_prefix = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_searchClear = nullptr;
    QWidget *m_faqCard = nullptr;
    QVBoxLayout *m_faqList = nullptr;
    QLabel *m_faqEmpty = nullptr;
    FeedbackTypeField *m_typeField = nullptr;
    QPlainTextEdit *m_description = nullptr;
    QLabel *m_counter = nullptr;
    FeedbackDiagnosticsPanel *m_panel = nullptr;
    QWidget *m_evidenceRow = nullptr;
    QHBoxLayout *m_evidenceLayout = nullptr;
    FeedbackUploadTile *m_uploadTile = nullptr;
    QLineEdit *m_phone = nullptr;
    QPushButton *m_submit = nullptr;
};
