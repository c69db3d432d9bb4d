#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

// A post's comments as a modal sheet over a list: the given view (the post screen in its comments-only form) on
// the kit's sheet surface, 90 % of the window's height. Completes when the sheet closed (the view's close button,
// the barrier or Escape). Takes over comments.
QCoro::Task<void> showPostCommentsSheet(QWidget *context, QWidget *comments);
