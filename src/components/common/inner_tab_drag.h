#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"

#include <QPoint>

#include <optional>

class QEvent;
class QObject;
class QWidget;

// The desktop form of swiping between a page's inner tabs: a left-button drag over an area, from press to
// release, that goes at least kDistance across and more across than down is a swipe to the neighbouring tab.
// The page feeds it the events its event filter sees; what a swipe selects is the page's own business.
class InnerTabDrag final {
public:
    static constexpr int kDistance = 72;

    struct Step {
        // A press inside the area was recorded; firstPress when none was recorded before it.
        bool pressed = false;
        bool firstPress = false;
        // The release that ended a swipe, with its direction (left: towards the next tab).
        std::optional<PrimaryTabSwipeDirection> swipe;
        // Where the press or release happened, in global coordinates.
        QPoint at;
    };

    // `page` must be visible for a press to count; presses count over `area` and its children.
    InnerTabDrag(const QWidget *page, const QWidget *area);

    [[nodiscard]] Step feed(QObject *watched, QEvent *event);
    void reset() { m_pressAt.reset(); }
    [[nodiscard]] bool isPressed() const { return m_pressAt.has_value(); }

private:
    [[nodiscard]] bool isInArea(const QObject *object) const;

    const QWidget *m_page;
    const QWidget *m_area;
    std::optional<QPoint> m_pressAt;
};
