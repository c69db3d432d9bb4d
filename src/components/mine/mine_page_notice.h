#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;

// A tinted line of the mine tab about its profile's loading, with "重新加载" when a retry is offered.
class MinePageNotice final : public QWidget {
    Q_OBJECT

public:
    MinePageNotice(const QString &message, bool offersRetry, const QString &key, QWidget *parent = nullptr);

    [[nodiscard]] QLabel *message() const { return m_message; }
    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_message = nullptr;
    QPushButton *m_retry = nullptr;
};
