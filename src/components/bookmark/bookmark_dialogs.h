#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QWidget;

// The confirmations of the bookmark group screens, in the standard dialog with its icon and stacked actions.

// True only when the confirm action was chosen; a dismissal is false. Texts are taken by value.
[[nodiscard]] QCoro::Task<bool> confirmBookmarkAction(QWidget *anchor, QString title, QString message,
    QString confirmLabel, QString cancelLabel, bool destructive = false);
// Whether to leave with an unsaved draft (noun: "名称", "排序", ...) or with a command still unsettled (pending).
[[nodiscard]] QCoro::Task<bool> confirmDiscardBookmarkDraft(
    QWidget *anchor, bool pending, QString noun = QStringLiteral("修改"));

class BookmarkGroupController;
struct BookmarkGroup;

// Asks before deleting the group and, when confirmed while the anchor is shown and still current() holds (the
// account has not changed), sends the delete. Callers look at the controller afterwards.
[[nodiscard]] QCoro::Task<void> deleteBookmarkGroup(QWidget *anchor, std::shared_ptr<BookmarkGroupController> controller,
    BookmarkGroup group, std::function<bool()> current);
