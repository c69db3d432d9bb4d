#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class NuvoSpinner;

// A centred, scrollable text in the secondary text colour, with a spinner above it while something loads (or
// the cloud-off icon after a failed load) and an action button below it when the text offers one ("重试").
class AsyncBodyNotice final : public QWidget {
    Q_OBJECT

public:
    enum class Form {
        Page, // fills the body and scrolls a long text
        Line, // takes only the height it needs, under content that stays on screen
    };

    explicit AsyncBodyNotice(bool spinner, QWidget *parent = nullptr);
    AsyncBodyNotice(bool spinner, Form form, QWidget *parent = nullptr);

    // The button shows only with an action; filled draws it as the page's main button; icon puts the cloud-off
    // icon above the text.
    void setMessage(const QString &text, const QString &actionLabel = {}, bool filled = false, bool icon = false);

    [[nodiscard]] QString text() const;
    // The action button; hidden while the text offers no action.
    [[nodiscard]] QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void actionTriggered();

private:
    QLabel *m_icon = nullptr;
    QWidget *m_iconGap = nullptr;
    QLabel *m_label = nullptr;
    QWidget *m_gap = nullptr;
    QPushButton *m_action = nullptr;
};
