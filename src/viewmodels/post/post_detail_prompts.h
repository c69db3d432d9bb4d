#pragma once

#include "api/bookmark/bookmark_relation.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkMoveSheetViewModel;

// How a toast of the post detail screen picks its look.
enum class PostDetailToastType { error, success, fromWords };

// What the post detail screen asks of its page: dialogs, pushed screens, toasts and the composer's focus. The page
// implements it with widgets; tests script it.
class PostDetailPrompts {
public:
    virtual ~PostDetailPrompts() = default;

    // The destructive confirmation with "取消" and "删除"; true when the user chose "删除".
    virtual QCoro::Task<bool> confirmDelete(QString title, QString text) = 0;
    // Pushes the report screen for a "post" or a "comment"; true once a report was filed.
    virtual QCoro::Task<bool> report(QString targetType, qint64 targetId, QString title) = 0;
    // Opens the share sheet for the post; completes when the sheet is done.
    virtual QCoro::Task<void> share(qint64 postId) = 0;
    virtual void toast(const QString &text, PostDetailToastType type) = 0;
    // Pushes a screen by its path.
    virtual void open(const QString &path) = 0;
    // Closes the screen with a result (true after the post was deleted).
    virtual void close(bool result) = 0;
    virtual void setComposerFocus(bool focused) = 0;
    // Whether the screen is the topmost one of its stack (no page or sheet over it).
    [[nodiscard]] virtual bool isCurrentRoute() const = 0;
    // The bookmark group sheet of one bookmarked post, drawing sheet (whose arguments name the post, its group
    // and whether it was just bookmarked); completes once it closed.
    virtual QCoro::Task<void> chooseBookmarkGroup(std::shared_ptr<BookmarkMoveSheetViewModel> sheet) = 0;
};
