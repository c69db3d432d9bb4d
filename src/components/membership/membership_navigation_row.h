#pragma once

#include "constants/theme/nuvo_text_style.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class MineSettingRow;
class QLabel;

struct MembershipNavigationRowOptions final {
    QString title;
    std::optional<QString> subtitle;
    std::function<void()> onTap; // none: no chevron, taps do nothing
    bool settingsStyle = false;
    QWidget *icon = nullptr; // the row takes ownership
    // The subtitle's text style in the plain style (none: the small body style); the settings style ignores it.
    std::optional<NuvoTextStyle> subtitleStyle;
};

// One navigation entry of a membership screen on a white surface with radius-16 corners. In the settings style it
// is a compact MineSettingRow with a chevron; otherwise an optional icon, the title over an optional subtitle and,
// when the row can be activated, an accent chevron. Activated by click, Enter or Space.
class MembershipNavigationRow final : public QWidget {
    Q_OBJECT

public:
    explicit MembershipNavigationRow(MembershipNavigationRowOptions options, QWidget *parent = nullptr);

    [[nodiscard]] const MembershipNavigationRowOptions &options() const { return m_options; }
    [[nodiscard]] QString title() const { return m_options.title; }
    [[nodiscard]] bool showsChevron() const;
    [[nodiscard]] MineSettingRow *settingRow() const { return m_settingRow; }
    void activate();

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void buildSettingsStyle();
    void buildPlainStyle();

    MembershipNavigationRowOptions m_options;
    MineSettingRow *m_settingRow = nullptr;
    QLabel *m_chevron = nullptr;
    bool m_hovered = false;
};
