/*
 * Shows the bottom sheet in which a group's name is typed and saved. The field is filled once from
 * the model; after that text flows from the field to the model, and render() copies back the
 * error, the counter and the save button's state. Saving is a coroutine started by the button or
 * Return, and success closes the sheet through closeConfirmed(). Cancel and Escape go through
 * leave(), which may first ask about the draft or a pending command.
 */
#include "components/bookmark/bookmark_name_editor.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_keyboard_back.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/bookmark/bookmark_name_editor_view_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A given color replaces the style's own, so the error line can keep the note font in the danger
// colour. The pointer is read only during the call.
QLabel *bookmarkEditorLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent, const QColor *color = nullptr)
{
    auto *label = new NuvoLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color ? *color : style.color)));
    return label;
}

} // namespace

BookmarkNameEditor::BookmarkNameEditor(QWidget *anchor, std::shared_ptr<BookmarkNameEditorViewModel> model)
    : NuvoBottomSheet(anchor, BookmarkSheetStyle::standard().sheetSurface, BookmarkSheetStyle::standard().sheetBarrier,
          BookmarkSheetStyle::standard().sheetCornerRadius, BookmarkSheetStyle::standard().sheetMaxHeightFraction)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("bookmark-name-editor"));
    setContent(buildContent());
    connect(m_model.get(), &BookmarkNameEditorViewModel::changed, this, &BookmarkNameEditor::render);
    connect(m_model.get(), &BookmarkNameEditorViewModel::closeRequested, this, [this] {
        // Closing waits for the event loop, so the sheet is not finished from inside the model's
        // signal. It may have finished by then in another way, hence the check.
        QTimer::singleShot(0, this, [this] {
            if (!isFinished())
                finish(std::nullopt);
        });
    });
    new BookmarkKeyboardBack(this, [this] { leave(); }, [this] { m_model->resumed(); });
    render();
    // Left to the event loop, so that the field gets the focus after a Show handled before then,
    // on which the keyboard helper focuses the sheet itself.
    QTimer::singleShot(0, m_field, [field = QPointer<QLineEdit>(m_field)] {
        if (field)
            field->setFocus(Qt::OtherFocusReason);
    });
}

BookmarkNameEditor::~BookmarkNameEditor() = default;

QWidget *BookmarkNameEditor::buildContent()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(centre);
    column->setMaximumWidth(style.sheetMaxContentWidth);
    centreLayout->addWidget(column);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.sheetSide, style.sheetTop, style.sheetSide, style.sheetBottom);
    layout->setSpacing(style.sectionGap);

    m_title = bookmarkEditorLabel(m_model->view().title, style.title, column);
    layout->addWidget(m_title);

    // The initial name is set before textChanged is connected, so it does not reach setText() as
    // an edit.
    m_field = new QLineEdit(m_model->initialText(), column);
    m_field->setObjectName(QStringLiteral("bookmark-name-field"));
    nuvoInputDecoration(QStringLiteral("分组名称"), QStringLiteral("分组名称")).applyTo(m_field);
    m_field->setCursorPosition(int(m_field->text().size()));
    connect(m_field, &QLineEdit::textChanged, m_model.get(), &BookmarkNameEditorViewModel::setText);
    // Return does not pass through the button, so the enabled state that would block a click has
    // to be checked here.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_model->view().saveEnabled)
            fireAndForget(runSave());
    });
    layout->addWidget(m_field);

    auto *under = new QWidget(column);
    auto *underLayout = new QHBoxLayout(under);
    underLayout->setContentsMargins(0, 0, 0, 0);
    m_error = bookmarkEditorLabel(QString(), style.note, under, &style.danger);
    m_error->setObjectName(QStringLiteral("bookmark-name-error"));
    underLayout->addWidget(m_error, 1);
    m_counter = bookmarkEditorLabel(QString(), style.note, under);
    m_counter->setObjectName(QStringLiteral("bookmark-name-counter"));
    // Undoes the wrapping set by the helper, so the counter stays on one line while the error
    // takes the remaining width.
    m_counter->setWordWrap(false);
    underLayout->addWidget(m_counter, 0, Qt::AlignRight | Qt::AlignTop);
    layout->addWidget(under);

    layout->addWidget(bookmarkEditorLabel(
        QStringLiteral("最多 20 个用户可见字符，不支持空名称、换行或系统分组名称。名称规则由服务器最终校验。"), style.note, column));
    m_feedback = new BookmarkOperationFeedback(m_model->controller(), [this] { closeConfirmed(); }, {}, column);
    layout->addWidget(m_feedback);

    m_save = new QPushButton(column);
    m_save->setObjectName(QStringLiteral("bookmark-name-save"));
    NuvoTheme::setButtonKind(m_save, NuvoButtonKind::Filled);
    m_save->setMinimumHeight(style.buttonHeight);
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(runSave()); });
    layout->addWidget(m_save);
    auto *cancel = new QPushButton(QStringLiteral("取消"), column);
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Text);
    connect(cancel, &QPushButton::clicked, this, &BookmarkNameEditor::leave);
    layout->addWidget(cancel);
    return centre;
}

// Leaves the field alone: writing its text back would move the cursor while the user types. The
// title is likewise set only once, in buildContent().
void BookmarkNameEditor::render()
{
    const BookmarkNameEditorView view = m_model->view();
    m_error->setText(view.error.value_or(QString()));
    m_error->setVisible(view.error.has_value());
    m_counter->setText(view.counter);
    m_save->setText(view.saveLabel);
    m_save->setEnabled(view.saveEnabled);
    if (sheet() && isVisible())
        refitContent();
}

// Reached from runSave() and from the feedback card, possibly for the same success; only the first
// call finishes the sheet.
void BookmarkNameEditor::closeConfirmed()
{
    if (isFinished())
        return;
    m_model->allowLeave();
    finish(1);
}

// The editor may be gone when the save returns, so it is reached through the guarded pointer. A
// save that returns false keeps the sheet and its text open.
QCoro::Task<void> BookmarkNameEditor::runSave()
{
    QPointer<BookmarkNameEditor> self(this);
    auto saving = m_model->save();
    const bool saved = co_await std::move(saving);
    if (self && saved)
        self->closeConfirmed();
}

bool BookmarkNameEditor::leaveNeedsConfirmation() const
{
    return !m_model->canClose();
}

// With a command pending the question is about checking its result; otherwise it reads
// "放弃未保存的名称？".
QCoro::Task<bool> BookmarkNameEditor::confirmLeave()
{
    auto asking = confirmDiscardBookmarkDraft(this, m_model->hasPendingCommand(), QStringLiteral("名称"));
    co_return co_await std::move(asking);
}

void BookmarkNameEditor::aboutToLeave()
{
    m_model->allowLeave();
}

// Completes when the sheet has its result and drops the value, so a saved and a cancelled edit
// look alike to the caller.
QCoro::Task<void> showBookmarkNameEditor(QWidget *context, std::shared_ptr<BookmarkNameEditorViewModel> model)
{
    auto *sheet = new BookmarkNameEditor(context, std::move(model));
    auto showing = sheet->result();
    (void)co_await std::move(showing);
}
