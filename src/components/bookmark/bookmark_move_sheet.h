#pragma once

#include "components/common/nuvo_bottom_sheet.h"
#include "viewmodels/bookmark/bookmark_move_sheet_view_model.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkOperationFeedback;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The bottom sheet in which the user puts one bookmarked post into a group, takes it out of every group or moves
// it. It draws its view model and sends nothing itself: the move is a command of the session's
// BookmarkGroupController, and the sheet closes once the service confirmed it, when the user leaves (asking first
// while a command is unsettled), or when the session identity changes. Desktop form: a click on the barrier is the
// back gesture, Escape leaves.
class BookmarkMoveSheet final : public NuvoBottomSheet {
    Q_OBJECT

public:
    BookmarkMoveSheet(QWidget *anchor, std::shared_ptr<BookmarkMoveSheetViewModel> model);
    ~BookmarkMoveSheet() override;

    // Opens the sheet over the context's window; completes once it closed.
    static QCoro::Task<void> present(QWidget *context, std::shared_ptr<BookmarkMoveSheetViewModel> model);

    [[nodiscard]] BookmarkMoveSheetViewModel *viewModel() const { return m_model.get(); }
    [[nodiscard]] QLabel *titleLabel() const { return m_title; }
    [[nodiscard]] QLineEdit *searchField() const { return m_search; }
    [[nodiscard]] QPushButton *mainButton() const { return m_main; }
    [[nodiscard]] QPushButton *cancelButton() const { return m_cancel; }
    // The target rows as shown, the no-group row first.
    [[nodiscard]] QList<QPushButton *> rowButtons() const;
    // Every visible label text, top to bottom (for tests and accessibility checks).
    [[nodiscard]] QStringList visibleTexts() const;

protected:
    // An unsettled command asks "离开结果核对？" before the sheet closes.
    [[nodiscard]] bool leaveNeedsConfirmation() const override;
    [[nodiscard]] QCoro::Task<bool> confirmLeave() override;
    void aboutToLeave() override;
    // The scroll area reports a capped size hint: the sheet grows with its content up to its height limit.
    void layoutContent() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildContent();
    void render();
    void renderRows(const BookmarkMoveSheetView &view);
    void pressMain();
    void closeConfirmed();
    QCoro::Task<void> runMove();

    std::shared_ptr<BookmarkMoveSheetViewModel> m_model;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_column = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_added = nullptr;
    QLabel *m_disabled = nullptr;
    QProgressBar *m_progress = nullptr;
    QWidget *m_errorHolder = nullptr;
    QPointer<QWidget> m_errorCard;
    QLabel *m_errorText = nullptr;
    QPushButton *m_retry = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPointer<QWidget> m_rows;
    QLabel *m_unavailable = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_main = nullptr;
    QLabel *m_keepNote = nullptr;
    QPushButton *m_cancel = nullptr;
};
