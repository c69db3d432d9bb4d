#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// What stands in place of the timeline when the conversation cannot be shown: a cloud-off icon, the message and
// an outlined "重试连接" button.
class ConversationError final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRetryText = QStringLiteral("重试连接");

    explicit ConversationError(QWidget *parent = nullptr);

    void setMessage(const QString &message);
    [[nodiscard]] QString message() const;
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
};
