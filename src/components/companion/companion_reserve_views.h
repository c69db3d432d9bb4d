#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class MineSettingRow;
class NuvoLabel;
class QToolButton;
enum class NuvoIconShape;

// A row of the reservation form that opens a picker: a settings row in its compact style with the icon in the
// accent colour, the label over the value, a chevron when it opens something.
[[nodiscard]] MineSettingRow *companionReservePickerRow(NuvoIconShape icon, const QString &label, const QString &value,
    std::function<void()> onTap, bool enabled, const QString &key);

// The count of one kind of traveller: its icon, the label, "减少"/"增加" and the value + "位" between them; below,
// the value + "位（超出当前上限）" while it is out of range and the validation message once shown.
class CompanionPeopleStepper final : public QWidget {
    Q_OBJECT

public:
    struct Options {
        QString label;
        NuvoIconShape icon;
        int value = 0;
        int minimum = 0;
        int maximum = 0;
        bool disabled = false;
        std::optional<QString> error;
        QString key;
    };
    explicit CompanionPeopleStepper(const Options &options, QWidget *parent = nullptr);

    [[nodiscard]] QToolButton *minusButton() const { return m_minus; }
    [[nodiscard]] QToolButton *plusButton() const { return m_plus; }

Q_SIGNALS:
    void valueRequested(int value);

private:
    QToolButton *m_minus = nullptr;
    QToolButton *m_plus = nullptr;
};

// A label on the left and its value on the right; an emphasised value is large, bold and in the accent colour.
[[nodiscard]] QWidget *companionReserveCostRow(const QString &label, const QString &value, bool emphasised, const QString &key = {});

// Small plain text of the reservation form (server texts included: never rich).
[[nodiscard]] NuvoLabel *companionReserveText(const QString &text, int pixelSize, bool muted = false, const QString &key = {});
