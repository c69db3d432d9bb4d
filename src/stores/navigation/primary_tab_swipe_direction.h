#pragma once

// A swipe across the primary tabs: left shows the next tab (the higher index), as when the finger
// drags the page leftwards; right shows the previous one.
enum class PrimaryTabSwipeDirection {
    left,
    right,
};
