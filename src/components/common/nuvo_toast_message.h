#pragma once

#include "components/common/nuvo_toast_type.h"

#include <QPointer>
#include <QWidget>

#include <chrono>

class Clock;
class ClockTimer;
class QLabel;

// The toast view: an overlay over the whole host window that lets every mouse event through and shows the
// message box centred. Its one timer starts when it is made and emits dismissed() once after the duration;
// whoever shows it decides what dismissal does (NuvoToast removes it).
class NuvoToastMessage final : public QWidget {
    Q_OBJECT

public:
    // The timer runs on clock (the system clock unless a test passes a fake one); the clock must outlive the toast.
    NuvoToastMessage(const QString &message, NuvoToastType type, std::chrono::milliseconds duration, QWidget *host,
        Clock *clock = nullptr);
    ~NuvoToastMessage() override;

    [[nodiscard]] QString message() const { return m_message; }
    [[nodiscard]] NuvoToastType type() const { return m_type; }
    [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }
    // The message box, for tests and for callers that place it themselves.
    [[nodiscard]] QWidget *box() const { return m_box; }

Q_SIGNALS:
    void dismissed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void layoutBox();

    QString m_message;
    NuvoToastType m_type;
    std::chrono::milliseconds m_duration;
    QPointer<QWidget> m_host;
    QWidget *m_box = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_label = nullptr;
    ClockTimer *m_timer = nullptr;
};
