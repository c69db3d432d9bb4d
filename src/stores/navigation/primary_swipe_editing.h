#pragma once

class QWidget;

// Whether the application's keyboard focus lies inside an editable text field: then no drag may
// switch the primary tab, so that selecting text never changes the screen.
[[nodiscard]] bool isPrimarySwipeEditing();

// The same test for a given focus widget; none means nothing has focus.
[[nodiscard]] bool isEditingTextIn(const QWidget *focused);
