#pragma once

#include <QScrollArea>

#include <functional>

// A frameless scroll area whose content a page builds anew from its state. scheduleRebuild() builds once
// control is back in the event loop (a clicked row may be replaced by the new rows, so nothing is deleted under
// its click handler), however often it is asked before; rebuild() builds at once. The builder answers the new
// content, or nullptr when what is shown is still right; the new content takes the old one's place at the same
// scroll position, and the old one is deleted later. On a screen frame it may let the frame's background show
// through every content it is given (setShowsBackgroundThrough).
class NuvoRebuiltScrollArea final : public QScrollArea {
public:
    using Builder = std::function<QWidget *()>;

    explicit NuvoRebuiltScrollArea(Builder builder, QWidget *parent = nullptr);

    void scheduleRebuild();
    void rebuild();
    // Neither the viewport nor any content built paints a background of its own: the page's shows.
    void setShowsBackgroundThrough(bool through);

private:
    Builder m_builder;
    bool m_queued = false;
    bool m_through = false;
};
