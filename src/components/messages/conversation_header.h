#pragma once

#include <QString>
#include <QWidget>

class NuvoSpinner;
class QLabel;
class QToolButton;

// The conversation screen's bar: a back button ("返回"), the centred title on one line with an optional status
// line under it, and one action on the right ("聊天详情" or "群聊设置", view key "conversation_header_action")
// that shows a small spinner instead of its icon while busy; a hairline below.
class ConversationHeader final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kBackTooltip = QStringLiteral("返回");
    static inline const QString kC2cActionTooltip = QStringLiteral("聊天详情");
    static inline const QString kGroupActionTooltip = QStringLiteral("群聊设置");

    explicit ConversationHeader(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const { return m_titleText; }
    // An empty status hides the line.
    void setStatus(const QString &status);
    [[nodiscard]] QString status() const { return m_statusText; }
    void setActionTooltip(const QString &tooltip);
    // Busy: the spinner replaces the icon and the action is disabled.
    void setActionBusy(bool busy);
    [[nodiscard]] QToolButton *backButton() const { return m_back; }
    [[nodiscard]] QToolButton *actionButton() const { return m_action; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void backRequested();
    void actionRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout();

    QToolButton *m_back = nullptr;
    QToolButton *m_action = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_status = nullptr;
    QString m_titleText;
    QString m_statusText;
};
