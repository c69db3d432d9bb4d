#pragma once

class PrimaryTabSwipeController;
class QWidget;

// How a tab screen finds the swipe controller of the main shell it sits in.
class PrimaryTabSwipeScope final {
public:
    PrimaryTabSwipeScope() = delete;

    // The controller of the nearest main shell above the widget; none outside a shell.
    [[nodiscard]] static PrimaryTabSwipeController *maybeOf(const QWidget *widget);
};
