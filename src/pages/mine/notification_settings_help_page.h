#pragma once

#include <QWidget>

#include <functional>

class MineDetailScaffold;

// "提醒说明": what the message sound, the quiet hours and the device's own notification settings do.
class NotificationSettingsHelpPage final : public QWidget {
    Q_OBJECT

public:
    explicit NotificationSettingsHelpPage(QWidget *parent = nullptr);

    void setBackAction(std::function<void()> back) { m_back = std::move(back); }
    [[nodiscard]] MineDetailScaffold *scaffold() const { return m_scaffold; }

private:
    std::function<void()> m_back;
    MineDetailScaffold *m_scaffold = nullptr;
};
