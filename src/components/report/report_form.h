#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <optional>

class NuvoSecondaryAppBar;
class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// What a report screen sets once.
struct ReportFormOptions final {
    QString title;
    // Without one the bar shows no back button.
    bool hasBack = true;
    // Trailing app-bar actions; the form's bar takes ownership.
    QList<QWidget *> trailingActions;
    // Pairs of reason code and label, in order.
    QList<QPair<QString, QString>> reasons;
    int maxEvidence = 3;
    QString noteLabel;
    QString evidenceHint;
};

// What a report screen sets whenever its state changes.
struct ReportFormContent final {
    std::optional<QString> selectedReason;
    QList<QByteArray> evidence;
    bool submitting = false;
    bool picking = false;
};

// The view of every report screen: the reasons, a note, the evidence pictures and the submit button. It holds no
// state of its own beyond the note field (the screen's text controller): the caller sets the content and
// answers the intents.
class ReportForm final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kNoteLimit = 500;

    explicit ReportForm(ReportFormOptions options, QWidget *parent = nullptr);

    void setContent(const ReportFormContent &content);
    [[nodiscard]] QString noteText() const;
    // The heading above the note (a screen whose note becomes required).
    void setNoteLabel(const QString &label);
    // Replaces the note without a noteChanged().
    void setNoteText(const QString &text);

    [[nodiscard]] NuvoSecondaryAppBar *appBar() const { return m_appBar; }
    [[nodiscard]] QList<QRadioButton *> reasonButtons() const { return m_reasonButtons; }
    [[nodiscard]] QPlainTextEdit *noteField() const { return m_note; }
    [[nodiscard]] QLabel *noteCounter() const { return m_counter; }
    [[nodiscard]] QPushButton *addButton() const { return m_add; }
    [[nodiscard]] QWidget *evidenceRow() const { return m_evidenceRow; }
    [[nodiscard]] QPushButton *submitButton() const { return m_submit; }

Q_SIGNALS:
    void backRequested();
    void reasonChanged(const QString &code);
    void noteChanged();
    void addEvidenceRequested();
    void removeEvidenceRequested(int index);
    void submitRequested();

private:
    QWidget *buildBody();
    void renderEvidence();

    ReportFormOptions m_options;
    ReportFormContent m_content;
    bool m_evidenceDrawn = false;
    NuvoSecondaryAppBar *m_appBar = nullptr;
    QButtonGroup *m_reasonGroup = nullptr;
    QList<QRadioButton *> m_reasonButtons;
    QLabel *m_noteLabel = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_counter = nullptr;
    QPushButton *m_add = nullptr;
    QWidget *m_evidenceRow = nullptr;
    QHBoxLayout *m_evidenceLayout = nullptr;
    QPushButton *m_submit = nullptr;
};
