#pragma once

#include "components/common/nuvo_toast_message.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class Clock;
class SessionKickedOutNoticeViewModel;

// The outermost wrapper of every page: shows the page unchanged and, when the chat service reported that
// the account was signed in on another device, the 3-second notice "您的账号已在其他设备登录，请重新登录"
// above it. While the notice shows every other toast is suppressed. The notice shows only in the
// foreground, and only while the session is signed out or still the one of the noticed generation.
//
// (Which notice applies to the session comes from its SessionKickedOutNoticeViewModel.)
class SessionKickedOutNoticeView final : public QWidget {
    Q_OBJECT

public:
    static constexpr const char *kMessage = "您的账号已在其他设备登录，请重新登录";

    // Takes over child. The clock must outlive the view.
    SessionKickedOutNoticeView(
        QWidget *child, std::shared_ptr<SessionKickedOutNoticeViewModel> model, QWidget *parent = nullptr);
    SessionKickedOutNoticeView(QWidget *child, std::shared_ptr<SessionKickedOutNoticeViewModel> model, Clock &clock,
        QWidget *parent = nullptr);
    ~SessionKickedOutNoticeView() override;

    [[nodiscard]] QWidget *child() const { return m_child; }
    // Replaces the page shown below the notice (the previous one is deleted).
    void setChild(QWidget *child);

    // The notice on screen, or null.
    [[nodiscard]] NuvoToastMessage *notice() const { return m_notice; }
    [[nodiscard]] std::optional<qint64> shownGeneration() const { return m_shownGeneration; }

    [[nodiscard]] bool isForeground() const { return m_foreground; }
    // Driven by the application's lifecycle; public so hosts without one (tests) can drive it.
    void setForeground(bool foreground);

private:
    void rebuild();
    void showNotice(qint64 generation);
    void hideNotice();

    std::shared_ptr<SessionKickedOutNoticeViewModel> m_model;
    Clock &m_clock;
    QPointer<QWidget> m_child;
    QPointer<NuvoToastMessage> m_notice;
    std::optional<qint64> m_shownGeneration;
    bool m_foreground = true;
};
