#pragma once

#include "stores/navigation/primary_tab_swipe_direction.h"

#include <functional>

// One scroll notification of a tab screen's inner tab view, as the view adapter reports it.
struct PrimaryTabScrollEvent {
    enum class Kind { start, update, overscroll, end, other };

    Kind kind = Kind::other;
    // 0 for the inner tab view itself; nested scrollables report a greater depth.
    int depth = 0;
    bool horizontal = true;
    // A user drag carries drag details; a fling or a scroll by code does not.
    bool hasDragDetails = false;
    // Horizontal finger movement of the drag details, positive to the right.
    double dragDelta = 0;
    double pixels = 0;
    double minExtent = 0;
    double maxExtent = 0;
};

// Moves a drag past the first or last inner page of a tab screen on to the neighbouring primary
// tab. One per tab screen with inner tabs; each drag starts clean at its scroll start.
class PrimaryTabBoundarySwipe final {
public:
    using OnSwipe = std::function<void(PrimaryTabSwipeDirection)>;
    using EditingProbe = std::function<bool()>;

    static constexpr double kSwipeDistance = 72;

    // The probe defaults to isPrimarySwipeEditing.
    explicit PrimaryTabBoundarySwipe(EditingProbe isEditing = {});

    // Feeds one scroll notification; always false, so the notification keeps travelling up.
    bool handle(const PrimaryTabScrollEvent &event, OnSwipe onSwipe);
    // The pointer was lifted.
    void endDrag();
    // The pointer was cancelled.
    void cancelDrag();

private:
    EditingProbe m_isEditing;
    double m_dragDistance = 0;
    bool m_dragging = false;
    bool m_editing = false;
    bool m_atStart = false;
    bool m_atEnd = false;
    OnSwipe m_onSwipe;
};
