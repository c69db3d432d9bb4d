#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class MessageTimelineView;

// Takes a timeline to its newest message once the next layout has run. On opening it jumps, again after each
// layout while the list's extent still moves by more than 1 px (at most 20 times), so rows measured late do not
// leave the view short of the end. Otherwise one request per layout: when the list is more than 0.5 px from its
// end it glides there when glide() allows, else jumps.
class MessageTimelineBottomScroller final : public QObject {
    Q_OBJECT

public:
    static constexpr int kOpenAttempts = 20;

    explicit MessageTimelineBottomScroller(MessageTimelineView *view, QObject *parent = nullptr);

    // Whether the list may still be followed (the page shows it: not loading, no error).
    void setActive(std::function<bool()> active) { m_active = std::move(active); }
    // Whether a request glides rather than jumps (not right after the window's metrics changed).
    void setGlide(std::function<bool()> glide) { m_glide = std::move(glide); }

    void scrollToBottom(bool onOpen);
    [[nodiscard]] bool isScheduled() const { return m_scheduled; }

private:
    void jumpAfterLayout(int attempts, std::optional<int> previousExtent);
    [[nodiscard]] bool active() const;

    QPointer<MessageTimelineView> m_view;
    std::function<bool()> m_active;
    std::function<bool()> m_glide;
    bool m_scheduled = false;
};
