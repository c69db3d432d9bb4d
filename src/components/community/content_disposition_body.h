#pragma once

#include "api/community/moderation_case.h"

#include <QWidget>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// What the author reads about one moderation case of the own content: its state, its history and two actions,
// "刷新状态" and "对处理有异议". The screens that embed it decide what the actions do.
class ContentDispositionBody final : public QWidget {
    Q_OBJECT

public:
    explicit ContentDispositionBody(const ModerationCase &moderationCase, QWidget *parent = nullptr);

    // The headline and the grey line under it.
    [[nodiscard]] static QPair<QString, QString> summary(const ModerationCase &moderationCase);
    // The text a dispute starts with in the feedback form, one fact a line.
    [[nodiscard]] static QString disputeText(const ModerationCase &moderationCase);

    [[nodiscard]] const ModerationCase &moderationCase() const { return m_case; }
    [[nodiscard]] QLabel *headline() const { return m_headline; }
    [[nodiscard]] QLabel *detail() const { return m_detail; }
    [[nodiscard]] QPushButton *refreshButton() const { return m_refresh; }
    [[nodiscard]] QPushButton *disputeButton() const { return m_dispute; }

Q_SIGNALS:
    void refreshRequested();
    // The feedback form should open with this prefix.
    void disputeRequested(const QString &prefix);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ModerationCase m_case;
    QLabel *m_headline = nullptr;
    QLabel *m_detail = nullptr;
    QBoxLayout *m_buttons = nullptr;
    QHBoxLayout *m_holderLayout = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_dispute = nullptr;
};
