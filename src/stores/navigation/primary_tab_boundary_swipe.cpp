#include "stores/navigation/primary_tab_boundary_swipe.h"

#include "stores/navigation/primary_swipe_editing.h"

PrimaryTabBoundarySwipe::PrimaryTabBoundarySwipe(EditingProbe isEditing)
    : m_isEditing(isEditing ? std::move(isEditing) : EditingProbe([] { return isPrimarySwipeEditing(); }))
{
}

bool PrimaryTabBoundarySwipe::handle(const PrimaryTabScrollEvent &event, OnSwipe onSwipe)
{
    using Kind = PrimaryTabScrollEvent::Kind;
    if (event.depth != 0 || !event.horizontal)
        return false;
    if (event.kind == Kind::start) {
        m_onSwipe = std::move(onSwipe);
        m_dragDistance = 0;
        m_dragging = event.hasDragDetails;
        m_editing = m_isEditing();
        m_atStart = event.pixels <= event.minExtent;
        m_atEnd = event.pixels >= event.maxExtent;
    }
    // Editing seen at any moment of the drag blocks it, even when the field loses focus later.
    m_editing = m_editing || m_isEditing();
    if (m_dragging && !m_editing) {
        if (event.kind == Kind::update || event.kind == Kind::overscroll)
            m_dragDistance += event.hasDragDetails ? event.dragDelta : 0;
        else if (event.kind == Kind::end)
            endDrag();
    }
    if (event.kind == Kind::end)
        m_dragging = false;
    return false;
}

void PrimaryTabBoundarySwipe::endDrag()
{
    const bool wasDragging = m_dragging;
    m_dragging = false;
    if (!wasDragging || m_editing || m_isEditing())
        return;
    // A single inner page is at its start and its end at once: the rightwards drag is tested first.
    if (m_atStart && m_dragDistance >= kSwipeDistance) {
        if (m_onSwipe)
            m_onSwipe(PrimaryTabSwipeDirection::right);
        return;
    }
    if (m_atEnd && m_dragDistance <= -kSwipeDistance && m_onSwipe)
        m_onSwipe(PrimaryTabSwipeDirection::left);
}

void PrimaryTabBoundarySwipe::cancelDrag()
{
    m_dragging = false;
    m_dragDistance = 0;
}
