#pragma once

#include "viewmodels/mine/help_feedback_state.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class FeedbackDiagnosticsPanel;
class FeedbackTypeField;
class FeedbackUploadTile;
class HelpFeedbackViewModel;
class MineDetailScaffold;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RouteNavigator;

// "帮助与反馈": draws the state of its HelpFeedbackViewModel (the questions and the feedback form) and forwards
// every input to it; the type sheet and the toasts are the page's own. The route builds the holder and answers
// its legal scope check with the update page opened above this one.
class HelpFeedbackPage final : public QWidget {
    Q_OBJECT

public:
    using NavigatorLookup = std::function<RouteNavigator *(QWidget *page)>;

    explicit HelpFeedbackPage(std::unique_ptr<HelpFeedbackViewModel> viewModel, QWidget *parent = nullptr);
    ~HelpFeedbackPage() override;

    void setNavigatorLookup(NavigatorLookup lookup) { m_navigatorOf = std::move(lookup); }
    void setBackAction(std::function<void()> back) { m_back = std::move(back); }

    [[nodiscard]] HelpFeedbackViewModel *viewModel() const { return m_viewModel.get(); }

    // Opens the type sheet (not while submitting) and hands the choice to the holder.
    QCoro::Task<void> selectType();
    void removeEvidence(int index);

    [[nodiscard]] const HelpFeedbackState &state() const;
    [[nodiscard]] bool submitting() const { return state().submitting; }
    [[nodiscard]] bool picking() const { return state().picking; }
    [[nodiscard]] FeedbackType type() const { return state().type; }
    [[nodiscard]] const QString &idempotencyKey() const { return state().idempotencyKey; }
    [[nodiscard]] const QList<FeedbackEvidence> &evidence() const { return state().evidence; }
    [[nodiscard]] const std::optional<QString> &diagnostics() const { return state().diagnostics; }
    [[nodiscard]] bool includeDiagnostics() const { return state().includeDiagnostics; }
    [[nodiscard]] const QString &draftKey() const;
    // What would be sent or copied now.
    [[nodiscard]] QString submissionText() const;
    // The questions shown now.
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
    QWidget *buildForm(const std::optional<QString> &prefix);
    void render(const HelpFeedbackState &state);
    void renderFaq(const HelpFeedbackState &state);
    void renderEvidence(const HelpFeedbackState &state);

    std::unique_ptr<HelpFeedbackViewModel> m_viewModel;
    NavigatorLookup m_navigatorOf;
    std::function<void()> m_back;
    quint64 m_shownMessage = 0;
    // What the FAQ and the screenshot row were last drawn for.
    std::optional<QList<HelpFaqItem>> m_drawnQuestions;
    std::optional<QList<FeedbackEvidence>> m_drawnEvidence;
    bool m_drawnEvidenceEditable = false;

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
