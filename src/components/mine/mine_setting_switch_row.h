#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class MineCompactSwitch;
class MineSettingRow;
class NuvoSpinner;

struct MineSettingSwitchRowOptions final {
    QString title;
    QString subtitle;
    bool value = false; // the switch state
    std::function<void(bool)> onChanged; // absent: the row is disabled
    bool busy = false; // only adds a spinner; neither the row nor the switch is disabled by it
    int horizontalInset = 0;
    QString key;
};

// A compact setting row whose trailing view is an embedded switch; a tap anywhere on the row (or on the
// switch) calls onChanged once with the opposite of value. The row is one accessibility node (a check box).
class MineSettingSwitchRow final : public QWidget {
    Q_OBJECT

public:
    explicit MineSettingSwitchRow(MineSettingSwitchRowOptions options, QWidget *parent = nullptr);

    [[nodiscard]] bool value() const { return m_options.value; }
    void setValue(bool value);
    void setBusy(bool busy);
    [[nodiscard]] bool isToggleEnabled() const { return bool(m_options.onChanged); }
    [[nodiscard]] MineSettingRow *row() const { return m_row; }
    [[nodiscard]] MineCompactSwitch *toggleSwitch() const { return m_switch; }
    [[nodiscard]] bool showsSpinner() const;

private:
    MineSettingSwitchRowOptions m_options;
    MineSettingRow *m_row = nullptr;
    MineCompactSwitch *m_switch = nullptr;
    NuvoSpinner *m_spinner = nullptr;
};
