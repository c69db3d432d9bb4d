#pragma once

#include <QtGlobal>

#include <qcoro/qcorotask.h>

class ProviderContainer;
class QWidget;

// The comments of a post as a modal sheet over a list: the post screen in its comments-only form on the kit's
// sheet surface, 90 % of the window's height. Completes when the sheet closed (its close button, the barrier or
// Escape). The container must outlive the sheet.
QCoro::Task<void> showPostCommentsSheet(QWidget *context, ProviderContainer &container, qint64 postId);
