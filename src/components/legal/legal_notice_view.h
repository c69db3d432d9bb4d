#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// A centred, scrollable notice in the secondary text colour (loading, failure, nothing to show), followed by
// a text button when it offers an action ("重试").
class LegalNoticeView final : public QWidget {
    Q_OBJECT

public:
    explicit LegalNoticeView(const QString &text, QWidget *parent = nullptr);
    LegalNoticeView(const QString &text, const QString &actionLabel, std::function<void()> action,
        QWidget *parent = nullptr);

    [[nodiscard]] QString text() const;
    // The action button, or null when the notice has none.
    [[nodiscard]] QPushButton *actionButton() const { return m_action; }

private:
    QLabel *m_label = nullptr;
    QPushButton *m_action = nullptr;
};
