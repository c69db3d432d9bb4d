#pragma once

#include "components/common/nuvo_bottom_sheet.h"

#include <qcoro/qcorotask.h>

#include <memory>

class BookmarkNameEditorViewModel;
class BookmarkOperationFeedback;
class QLabel;
class QLineEdit;
class QPushButton;

// The sheet in which a bookmark group is created or given a new name: the name field with the user-visible
// character counter and the name check on every keystroke, the outcome of the command, and save. It closes once
// the service confirmed the name, when the user leaves (asking first with unsaved text or an unsettled command),
// or at once when the account changes. Escape and a click on the barrier leave.
class BookmarkNameEditor final : public NuvoBottomSheet {
    Q_OBJECT

public:
    BookmarkNameEditor(QWidget *anchor, std::shared_ptr<BookmarkNameEditorViewModel> model);
    ~BookmarkNameEditor() override;

    [[nodiscard]] QLineEdit *field() const { return m_field; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] QLabel *errorLabel() const { return m_error; }
    [[nodiscard]] QLabel *counterLabel() const { return m_counter; }

protected:
    // Unsaved text or an unsettled command asks "放弃未保存的名称？" (or "离开结果核对？") first.
    [[nodiscard]] bool leaveNeedsConfirmation() const override;
    [[nodiscard]] QCoro::Task<bool> confirmLeave() override;
    void aboutToLeave() override;

private:
    QWidget *buildContent();
    void render();
    void closeConfirmed();
    QCoro::Task<void> runSave();

    std::shared_ptr<BookmarkNameEditorViewModel> m_model;
    QLabel *m_title = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_counter = nullptr;
    BookmarkOperationFeedback *m_feedback = nullptr;
    QPushButton *m_save = nullptr;
};

// Opens the name editor over the context's window; completes once it closed.
QCoro::Task<void> showBookmarkNameEditor(QWidget *context, std::shared_ptr<BookmarkNameEditorViewModel> model);
