#pragma once

#include "api/companion/companion_booking.h"
#include "api/companion/companion_booking_threads.h"

#include <QColor>
#include <QWidget>

class NuvoLabel;
class QProgressBar;
class QPushButton;
enum class NuvoButtonKind;

// companionBenefitText as the plain-text label it is, for a view that sets its text or alignment afterwards.
[[nodiscard]] NuvoLabel *companionPlainText(
    const QString &text, int pixelSize, int weight, const QColor &color, const QString &key = {});

// A text button of the companion pages ("查看订单", "查看更早消息"), named key.
[[nodiscard]] QPushButton *companionTextButton(const QString &text, const QString &key);
// A button of the companion pages of that kind of the theme, named key.
[[nodiscard]] QPushButton *companionButton(const QString &text, const QString &key, NuvoButtonKind kind);

// The sender shown above a message: "我" for the signed-in user's own, else the name the display-name lookup of the
// view gives, the sender name or "服务参与人".
[[nodiscard]] QString companionMessageSender(QWidget *view, const CompanionMessage &message, bool mine);

// One message of a booking's thread: the sender above ("我" for the signed-in user's own, else the name the
// display-name lookup gives, the sender name or "服务参与人"), the text in a bubble of at most 86 % of the width
// (the own on the right in dark green with white text, the other side's on the left, white with a grey border)
// and the time under it. Plain text throughout.
class CompanionMessageBubble final : public QWidget {
    Q_OBJECT

public:
    CompanionMessageBubble(const CompanionMessage &message, bool mine, QWidget *parent = nullptr);

    [[nodiscard]] bool mine() const { return m_mine; }
    [[nodiscard]] QString senderText() const;
    [[nodiscard]] NuvoLabel *bubble() const { return m_text; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateSender();

    CompanionMessage m_message;
    bool m_mine = false;
    NuvoLabel *m_sender = nullptr;
    QWidget *m_box = nullptr;
    NuvoLabel *m_text = nullptr;
};

// The booking a thread is about, above it: the title (or "当前预约") in at most two lines, its status and start,
// and "查看订单"; a thin progress line while it loads; on failure "预约信息暂时无法加载" and "重试预约".
class CompanionMessageBookingSummary final : public QWidget {
    Q_OBJECT

public:
    explicit CompanionMessageBookingSummary(QWidget *parent = nullptr);

    // The value is a holder's snapshot: the caller includes its definition.
    template<class Value> void show(const Value &booking)
    {
        showState(booking.isLoading(), !booking.isLoading() && booking.hasError(),
            booking.hasValue() ? &booking.value() : nullptr);
    }
    // The booking when there is one (kept while it reloads), whether it loads, whether its read failed.
    void showState(bool loading, bool failed, const CompanionBooking *booking);

    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString lineText() const;
    [[nodiscard]] bool failureShown() const;

Q_SIGNALS:
    void openRequested();
    void retryRequested();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QProgressBar *m_progress = nullptr;
    QWidget *m_data = nullptr;
    NuvoLabel *m_title = nullptr;
    NuvoLabel *m_line = nullptr;
    QWidget *m_failure = nullptr;
};
