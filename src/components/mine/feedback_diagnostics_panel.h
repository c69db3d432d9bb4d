#pragma once

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

// Everything the panel shows; the page hands a new one on every change.
struct FeedbackDiagnosticsPanelState final {
    std::optional<QString> diagnostics;
    bool includeDiagnostics = false;
    bool submitting = false;
    bool authenticated = false;

    friend bool operator==(const FeedbackDiagnosticsPanelState &, const FeedbackDiagnosticsPanelState &) = default;
};

// The card of the feedback form that shows, unchanged, the diagnostics text a ticket may carry, the opt-in box
// for it, and the draft and copy buttons. It decides nothing: the box always shows the page's flag, and a click
// only asks the page for the other value.
class FeedbackDiagnosticsPanel final : public QWidget {
    Q_OBJECT

public:
    explicit FeedbackDiagnosticsPanel(const QString &supportEmail, QWidget *parent = nullptr);

    void setState(const FeedbackDiagnosticsPanelState &state);
    [[nodiscard]] const FeedbackDiagnosticsPanelState &state() const { return m_state; }

    [[nodiscard]] QWidget *diagnosticsSection() const { return m_section; }
    [[nodiscard]] QLabel *diagnosticsLabel() const { return m_text; }
    [[nodiscard]] QCheckBox *includeBox() const { return m_include; }
    [[nodiscard]] QPushButton *saveDraftButton() const { return m_save; }
    [[nodiscard]] QPushButton *restoreDraftButton() const { return m_restore; }
    [[nodiscard]] QPushButton *copyButton() const { return m_copy; }
    [[nodiscard]] QLabel *signedOutNote() const { return m_signedOut; }

Q_SIGNALS:
    void includeDiagnosticsChanged(bool include);
    void saveDraftRequested();
    void restoreDraftRequested();
    void copyRequested();

private:
    void render();

    FeedbackDiagnosticsPanelState m_state;
    QWidget *m_section = nullptr;
    QLabel *m_text = nullptr;
    QCheckBox *m_include = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_copy = nullptr;
    QLabel *m_signedOut = nullptr;
};
