#pragma once

#include <QWidget>

class QPushButton;

// The body of a profile page while the own profile has no value: a spinner, or "数据加载失败" with "重新加载".
class ProfileLoadingState final : public QWidget {
    Q_OBJECT

public:
    explicit ProfileLoadingState(bool failed, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *retryButton() const { return m_retry; }

Q_SIGNALS:
    void retryRequested();

private:
    QPushButton *m_retry = nullptr;
};
