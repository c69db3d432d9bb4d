#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The card of a profile that could not be loaded: a lock and "重新登录" when the sign-in ran out, a crossed-out
// cloud and "重新加载" otherwise. The rest of the tab stays usable below it.
class MineErrorCard final : public QWidget {
    Q_OBJECT

public:
    MineErrorCard(const QString &title, bool unauthorized, QWidget *parent = nullptr);

    [[nodiscard]] QPushButton *actionButton() const { return m_action; }

Q_SIGNALS:
    void retryRequested();
    void signInRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *m_action = nullptr;
};
