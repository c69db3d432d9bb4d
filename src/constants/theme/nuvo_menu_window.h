#pragma once

class QMenu;

// Makes a popup menu's window the theme's card, whoever made the menu (the kit, a page, or Qt's own context menu
// of a text field): frameless, without the system's shadow, and clear outside its rounded corners. Where the
// windowing system cannot show a clear window (X11 without a compositing manager shows the clear corners black)
// the window is also cut to the rounded card. The style calls it for every menu before its window exists.
void nuvoPrepareMenuWindow(QMenu *menu, int radius);
