#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class NuvoPageView;
class QVariantAnimation;

// The position of a horizontally paged view, shared with whatever follows it (a tab strip's underline).
// A page owns one to switch pages from outside; the position is known only while a page view is attached.
class NuvoPageController final : public QObject {
    Q_OBJECT

public:
    explicit NuvoPageController(int initialPage = 0, QObject *parent = nullptr);
    ~NuvoPageController() override;

    [[nodiscard]] int initialPage() const { return m_initialPage; }
    [[nodiscard]] bool hasClients() const { return !m_view.isNull(); }
    // The current page, a fraction while moving; none until a page view is attached.
    [[nodiscard]] std::optional<qreal> page() const;

    // Ease-out cubic, like a tap on a tab.
    void animateToPage(int page, std::chrono::milliseconds duration = std::chrono::milliseconds(220));
    void jumpToPage(int page);

Q_SIGNALS:
    void positionChanged(qreal page);

private:
    friend class NuvoPageView;
    void attach(NuvoPageView *view);
    void detach(NuvoPageView *view);
    // Moves the position, clamped to the view's pages; the view calls it while the user swipes.
    void setPosition(qreal page);
    void stopAnimation();
    [[nodiscard]] qreal clamp(qreal page) const;

    int m_initialPage;
    qreal m_position;
    QPointer<NuvoPageView> m_view;
    QPointer<QVariantAnimation> m_animation; // deletes itself when it ends
};
