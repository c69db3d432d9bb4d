#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QLabel;
class QPushButton;
class QVBoxLayout;
class MineSettingSwitchRow;
struct CreatorInterest;

// The body of every creator settings sheet: a drag handle, the title, the content in a scroll area of at most
// 58 % of the window, and "取消" and "确定" ("creator-settings-sheet-confirm"). confirm decides whether "确定"
// closes the sheet.
class CreatorSettingsSheet : public NuvoBottomSheet {
    Q_OBJECT

public:
    CreatorSettingsSheet(QWidget *anchor, const QString &title, QWidget *content, std::function<bool()> confirm);

    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

private:
    QPushButton *m_confirm = nullptr;
};

// One option of a choice sheet: its label, an optional note and its value.
struct CreatorSettingsChoice final {
    QString label;
    QString note;
    QString value;
};

// A choice sheet: one row per option keyed keyPrefix + value, a local selection that follows taps, "确定"
// answers it (also when unchanged); "取消" or dismissing answers nothing.
[[nodiscard]] QCoro::Task<std::optional<QString>> showCreatorSettingsChoiceSheet(QWidget *anchor, QString title,
    QList<CreatorSettingsChoice> options, QString selected, QString keyPrefix);

struct CreatorAutoReply final {
    QString content; // trimmed
    bool enabled = false;
};

// "自动回复设置": the rules, the switch and the text (up to 200 characters, editable while the switch is on).
// "确定" with the switch on and no text shows "请输入自动回复内容" and stays.
class CreatorAutoReplySheet final : public CreatorSettingsSheet {
    Q_OBJECT

public:
    CreatorAutoReplySheet(QWidget *anchor, bool enabled, const QString &content);

    [[nodiscard]] CreatorAutoReply answer() const;
    [[nodiscard]] QPlainTextEdit *field() const { return m_field; }
    [[nodiscard]] MineSettingSwitchRow *switchRow() const { return m_switch; }
    [[nodiscard]] QString message() const;

    [[nodiscard]] static QCoro::Task<std::optional<CreatorAutoReply>> ask(QWidget *anchor, bool enabled, QString content);

private:
    bool confirm();
    void setEnabledState(bool enabled);

    bool m_enabled = false;
    MineSettingSwitchRow *m_switch = nullptr;
    QLabel *m_label = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QLabel *m_message = nullptr;
};

// "变更中的标签": the interests under review, with "我知道了".
[[nodiscard]] QCoro::Task<void> showCreatorPendingInterestSheet(QWidget *anchor, QList<CreatorInterest> interests);
