#pragma once

#include "api/notification/push_preference.h"
#include "components/common/nuvo_bottom_sheet.h"
#include "viewmodels/mine/notification_settings_view_model.h"

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;
class QWidget;

// "免打扰时段": all day, a daily period with its start and end, or (when quiet hours are on) off. "确认"
// closes it with the choice; equal start and end keep it open with a toast. Nothing is saved here.
class QuietHoursSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    QuietHoursSheet(QWidget *anchor, const PushPreference &preference);
    ~QuietHoursSheet() override;

    // Resolves with the choice, or none when cancelled or dismissed.
    [[nodiscard]] QCoro::Task<std::optional<QuietHoursSelection>> choose();

    void selectMode(PushQuietMode mode);
    [[nodiscard]] PushQuietMode mode() const { return m_mode; }
    [[nodiscard]] qint64 startMinute() const { return m_start; }
    [[nodiscard]] qint64 endMinute() const { return m_end; }
    void setMinute(bool start, qint64 minute);
    // Opens the time picker for one end; a tap while a picker is open is ignored.
    QCoro::Task<void> pickTime(bool start);
    void confirm();
    void cancel();

    [[nodiscard]] QWidget *modeTile(PushQuietMode mode) const;
    [[nodiscard]] QPushButton *timeButton(bool start) const { return start ? m_startButton : m_endButton; }
    [[nodiscard]] QPushButton *confirmButton() const { return m_confirm; }

private:
    QWidget *buildModeTile(PushQuietMode mode, const QString &title, const QString &subtitle);
    void render();
    void fireAndForgetPick(bool start);

    PushQuietMode m_mode = PushQuietMode::AllDay;
    qint64 m_start = 1380;
    qint64 m_end = 480;
    bool m_pickerOpen = false;
    std::optional<QuietHoursSelection> m_choice;
    QList<QPair<PushQuietMode, QWidget *>> m_tiles;
    QWidget *m_period = nullptr;
    QPushButton *m_startButton = nullptr;
    QPushButton *m_endButton = nullptr;
    QPushButton *m_confirm = nullptr;
};
