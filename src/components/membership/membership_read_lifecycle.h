#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

// Turns a membership screen's visibility into refreshes and a live observation. Visible means: the screen is
// shown (its page is the current route of a branch that is shown) and the application is in the foreground.
// When the screen becomes visible it starts the observation and refreshes (on a return to the foreground only
// with refreshOnResume); when it stops being visible it hands the observation's token back, and once more when
// the screen goes while observing. Staying visible never refreshes twice. Make one per holder whose data it
// refreshes: a new holder after an account change gets a fresh observation.
class MembershipReadLifecycle final : public QObject {
    Q_OBJECT

public:
    struct Options {
        std::function<void()> onRefresh; // not awaited
        bool refreshOnResume = false;
        // Given the visibility test, returns an opaque token for stopObservation.
        std::function<QVariant(std::function<bool()> visible)> startObservation;
        std::function<void(const QVariant &token)> stopObservation;
    };

    // Follows the screen for as long as both live; the screen owns the lifecycle.
    MembershipReadLifecycle(QWidget *screen, Options options);
    ~MembershipReadLifecycle() override;

    [[nodiscard]] bool isObserving() const { return m_observing; }
    [[nodiscard]] bool isVisibleNow() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void scheduleUpdate();
    void update(bool refresh);
    void setResumed(bool resumed);

    QPointer<QWidget> m_screen;
    Options m_options;
    bool m_observing = false;
    bool m_resumed = true;
    bool m_updateScheduled = false;
    QVariant m_token;
};
