#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The pale green notice of a failed refresh over older content: an info icon, the message and "重试".
class HomeRefreshNotice final : public QWidget {
    Q_OBJECT

public:
    explicit HomeRefreshNotice(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    [[nodiscard]] QLabel *messageLabel() const { return m_message; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
};
