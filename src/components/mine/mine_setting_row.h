#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class NuvoSpinner;
class MineValueLabel;
class QLabel;

// What a setting row shows; the defaults are what a caller gets by leaving a field alone.
struct MineSettingRowOptions final {
    QString title;
    QString subtitle; // second line; ignored when empty
    QString value; // right end; ignored when empty or when trailing is given
    QWidget *leading = nullptr; // the row takes ownership
    std::function<void()> onTap; // see MineSettingRow::isTappable
    bool enabled = true; // off: muted title and value, no chevron, taps ignored
    bool interactive = true; // off: taps ignored, look unchanged
    bool showChevron = true;
    bool destructive = false; // title in danger red
    QWidget *trailing = nullptr; // in place of the value text; the row takes ownership
    bool compact = true;
    bool busy = false; // a spinner in the chevron's place; taps ignored
    int horizontalInset = 16;
    std::optional<int> minHeight; // 44 compact, 58 otherwise
    QString key; // identity key (object name) for pages that look the row up again
};

// The row of every settings-like list: optional leading view, title over an optional subtitle, an optional
// value or trailing view, and a chevron (or spinner). Emits tapped() after running onTap.
class MineSettingRow final : public QWidget {
    Q_OBJECT

public:
    explicit MineSettingRow(MineSettingRowOptions options, QWidget *parent = nullptr);

    [[nodiscard]] const MineSettingRowOptions &options() const { return m_options; }
    // A tap runs onTap only when enabled and interactive are on, onTap is given and busy is off.
    [[nodiscard]] bool isTappable() const;
    [[nodiscard]] bool showsChevron() const;
    [[nodiscard]] bool showsSpinner() const;
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLabel *subtitleLabel() const { return m_subtitle; }
    // The value text, or null when the row shows none (no value, or a trailing view instead).
    [[nodiscard]] MineValueLabel *valueLabel() const { return m_value; }
    [[nodiscard]] QWidget *rightSide() const { return m_right; }
    [[nodiscard]] bool isPressed() const { return m_pressed; }

    void setBusy(bool busy);

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void updateChevronSide();
    void fitRightSide();
    void runTap();

    MineSettingRowOptions m_options;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    MineValueLabel *m_value = nullptr;
    QWidget *m_right = nullptr;
    QWidget *m_chevronBox = nullptr;
    QLabel *m_chevron = nullptr;
    NuvoSpinner *m_spinner = nullptr;
    bool m_pressed = false;
};
