/*
 * Shows the bottom sheet for choosing a bookmark's group. The widgets are built once; each changed
 * signal of the view model runs render(), which copies one view into them and rebuilds the target
 * rows. Clicks and search text go back to the model. A successful move closes the sheet through
 * closeConfirmed(), while cancel and Escape go through leave() and the hooks at the end. As the
 * content varies in height, layoutContent() fits the sheet again after renders and layout
 * requests.
 */
#include "components/bookmark/bookmark_move_sheet.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_keyboard_back.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "constants/theme/nuvo_css.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Wrapping makes a label's height depend on its width, which is why layoutContent() asks for the
// height at a given width.
QLabel *bookmarkSheetLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    return label;
}

QPushButton *bookmarkSheetButton(const QString &text, const char *kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("nuvoButton", QString::fromLatin1(kind));
    button->setMinimumHeight(BookmarkSheetStyle::standard().buttonHeight);
    return button;
}

} // namespace

// The order matters: buildContent() creates the widgets that render() writes to, so it has to run
// before the first render() and before the model's signals are connected.
BookmarkMoveSheet::BookmarkMoveSheet(QWidget *anchor, std::shared_ptr<BookmarkMoveSheetViewModel> model)
    : NuvoBottomSheet(anchor, BookmarkSheetStyle::standard().sheetSurface, BookmarkSheetStyle::standard().sheetBarrier,
          BookmarkSheetStyle::standard().sheetCornerRadius, BookmarkSheetStyle::standard().sheetMaxHeightFraction)
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("bookmark-move-sheet"));
    // The barrier is the back gesture here: it may have to ask first.
    setContent(buildContent());
    connect(m_model.get(), &BookmarkMoveSheetViewModel::changed, this, &BookmarkMoveSheet::render);
    connect(m_model.get(), &BookmarkMoveSheetViewModel::closeRequested, this, [this] { finish(std::nullopt); });
    // The sheet owns this helper as its parent, so no member is kept. Escape takes the same
    // leave() path as the cancel button.
    new BookmarkKeyboardBack(this, [this] { leave(); }, [this] { m_model->resumed(); });
    render();
}

BookmarkMoveSheet::~BookmarkMoveSheet() = default;

// The value the sheet finished with is dropped, so the caller is not told whether the bookmark was
// moved.
QCoro::Task<void> BookmarkMoveSheet::present(QWidget *context, std::shared_ptr<BookmarkMoveSheetViewModel> model)
{
    auto *sheet = new BookmarkMoveSheet(context, std::move(model));
    auto showing = sheet->result();
    (void)co_await std::move(showing);
}

// Texts that depend on the model's state start empty here and are filled in by render().
QWidget *BookmarkMoveSheet::buildContent()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("bookmark-move-content"));
    // Wide windows keep the sheet's content at a readable width, centred.
    column->setMaximumWidth(style.sheetMaxContentWidth);
    m_column = column;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(style.sheetSide, style.sheetTop, style.sheetSide, style.sheetBottom);
    layout->setSpacing(style.sectionGap);

    m_title = bookmarkSheetLabel(QString(), style.title, column);
    layout->addWidget(m_title);
    m_added = bookmarkSheetLabel(QStringLiteral("已加入全部收藏"), style.note, column);
    layout->addWidget(m_added);
    m_disabled = bookmarkSheetLabel(QStringLiteral("收藏已保留，分组功能暂不可用"), style.note, column);
    layout->addWidget(m_disabled);

    m_progress = new QProgressBar(column);
    // A range of 0 to 0 turns the bar into a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(style.progressHeight);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } "
                                             "QProgressBar::chunk { background: %2; }")
                                  .arg(nuvoCssColor(style.progressTrack), nuvoCssColor(style.accent)));
    layout->addWidget(m_progress);

    auto *errorContent = new QWidget;
    auto *errorLayout = new QVBoxLayout(errorContent);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    m_errorText = bookmarkSheetLabel(QString(), style.body, errorContent);
    errorLayout->addWidget(m_errorText);
    m_retry = bookmarkSheetButton(QStringLiteral("重试"), "text", errorContent);
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->retryLoad(); });
    errorLayout->addWidget(m_retry, 0, Qt::AlignLeft);
    // The error text and the retry button share this card, so render() shows or hides both through
    // the card alone.
    m_errorHolder = new BookmarkGroupCard(errorContent, false, column);
    layout->addWidget(m_errorHolder);

    m_search = new QLineEdit(column);
    m_search->setObjectName(QStringLiteral("bookmark-move-search"));
    nuvoInputDecoration(QStringLiteral("搜索分组"), {}, true).applyTo(m_search);
    m_clear = new QToolButton(m_search);
    m_clear->setToolTip(QStringLiteral("清空搜索"));
    m_clear->setAccessibleName(QStringLiteral("清空搜索"));
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.note.color, style.rowIconSize));
    m_clear->setCursor(Qt::PointingHandCursor);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // A layout on the line edit itself keeps the clear button at the right inside the field,
    // whatever its width.
    auto *searchLayout = new QHBoxLayout(m_search);
    searchLayout->setContentsMargins(0, 0, style.rowHorizontalPadding * 2, 0);
    searchLayout->addStretch(1);
    searchLayout->addWidget(m_clear);
    // Clearing emits textChanged like typing does, so the model's query is emptied without a
    // handler of its own.
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, m_model.get(), &BookmarkMoveSheetViewModel::setQuery);
    layout->addWidget(m_search);

    // This holder keeps the place of the rows in the column; renderRows() swaps only the widget
    // inside it.
    auto *rowsHolder = new QWidget(column);
    m_rowsLayout = new QVBoxLayout(rowsHolder);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(rowsHolder);

    m_unavailable = bookmarkSheetLabel(QStringLiteral("内容当前不可查看，仅支持移出分组或取消收藏。"), style.note, column);
    layout->addWidget(m_unavailable);

    // The feedback card gets two callbacks: one closes the sheet as confirmed, the other asks the
    // model at call time whether a retry is allowed.
    m_feedback = new BookmarkOperationFeedback(
        m_model->controller(), [this] { closeConfirmed(); }, [this] { return m_model->retryAllowed(); }, column);
    layout->addWidget(m_feedback);

    m_main = bookmarkSheetButton(QString(), "filled", column);
    m_main->setObjectName(QStringLiteral("bookmark-move-main"));
    connect(m_main, &QPushButton::clicked, this, &BookmarkMoveSheet::pressMain);
    layout->addWidget(m_main);
    m_keepNote = bookmarkSheetLabel(QStringLiteral("收藏保留，旧分组关系同时移除"), style.note, column);
    m_keepNote->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_keepNote);
    m_cancel = bookmarkSheetButton(QStringLiteral("取消"), "text", column);
    connect(m_cancel, &QPushButton::clicked, this, &BookmarkMoveSheet::leave);
    layout->addWidget(m_cancel);

    // The scroll area stretches its widget to the full width, so this outer widget takes that
    // width and centres the narrower column within it.
    auto *centre = new QWidget;
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(column);
    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setWidget(centre);
    m_scroll = scroll;
    // The feedback card and the rows change the content's height after render(): fit the sheet again then.
    column->installEventFilter(this);
    return scroll;
}

// Works from a single view, so all widgets show the same state of the model.
void BookmarkMoveSheet::render()
{
    const BookmarkMoveSheetView view = m_model->view();
    m_title->setText(view.title);
    m_added->setVisible(view.addedNote);
    m_disabled->setVisible(view.disabledNote);
    m_progress->setVisible(view.loading);
    m_errorHolder->setVisible(view.loadError.has_value());
    m_errorText->setText(view.loadError.value_or(QString()));
    m_retry->setEnabled(view.retryEnabled);
    // The clear button follows the field's own text, not the view.
    m_clear->setVisible(!m_search->text().isEmpty());
    renderRows(view);
    m_unavailable->setVisible(view.unavailableNote);
    m_main->setText(view.mainLabel);
    m_main->setEnabled(view.mainEnabled);
    m_keepNote->setVisible(view.keepNote);
    // The fitting comes last because the texts, notes and rows set above decide the height.
    if (sheet() && isVisible())
        layoutContent();
}

// The base class's answer is returned, so watching the column does not swallow its layout request.
// The delayed call is bound to the sheet: it is dropped if the sheet is destroyed, and does
// nothing if the sheet is hidden by then.
bool BookmarkMoveSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_column && event->type() == QEvent::LayoutRequest) {
        // After the column's own layout has handled the request.
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                layoutContent();
        });
    }
    return NuvoBottomSheet::eventFilter(watched, event);
}

// Gives the scroll area a minimum height equal to the content's, up to a share of the window. With
// a height of 800 and a fraction of 0.5 the limit is 400: content of 300 gets 300, and content of
// 900 gets 400 and scrolls.
void BookmarkMoveSheet::layoutContent()
{
    if (m_scroll && m_column) {
        const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
        const int limit = int(height() * style.sheetMaxHeightFraction);
        // Brings the layout up to date first, so that the height asked for next counts the latest
        // texts and rows.
        m_column->layout()->activate();
        const int wanted = m_column->layout()->totalHeightForWidth(std::min(width(), style.sheetMaxContentWidth));
        // When no item's height depends on the width, the layout reports no positive height and
        // the size hint is used instead.
        m_scroll->setMinimumHeight(std::max(0, std::min(wanted > 0 ? wanted : m_column->sizeHint().height(), limit)));
    }
    // Runs last, so that the base class works with the new minimum height.
    NuvoBottomSheet::layoutContent();
}

// Replaces all the rows instead of updating them, so pointers to row buttons do not outlast a
// render.
void BookmarkMoveSheet::renderRows(const BookmarkMoveSheetView &view)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    if (m_rows) {
        // The clicked row may be the sender of what led here.
        m_rows->hide();
        // Deletion waits for the event loop. Until then the old rows, being hidden, take no space
        // beside the new ones.
        m_rows->deleteLater();
    }
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("bookmark-move-rows"));
    auto *layout = new QVBoxLayout(rows);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const BookmarkMoveTargetRow &row : view.rows) {
        auto *button = new QPushButton(rows);
        button->setObjectName(QStringLiteral("bookmark-move-row"));
        button->setAccessibleName(row.label);
        button->setProperty("bookmarkRowLabel", row.label);
        // A click toggles the button by itself, but the state that counts is row.chosen, applied
        // whenever the rows are rebuilt.
        button->setCheckable(true);
        button->setChecked(row.chosen);
        button->setEnabled(row.enabled);
        button->setMinimumHeight(style.rowMinHeight);
        button->setCursor(row.enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; }"));
        auto *rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(style.rowHorizontalPadding, 0, style.rowHorizontalPadding, 0);
        auto *label = new NuvoLabel(row.label, button);
        label->setFont(style.rowLabel.font);
        label->setStyleSheet(
            QStringLiteral("color: %1;").arg(nuvoCssColor(row.enabled ? style.rowLabel.color : style.disabled)));
        // The label covers part of the button; this lets clicks on the text reach the button
        // underneath. The icon needs the same.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(label, 1);
        // Chosen is tested before disabled: a row that is both shows the check mark in the
        // disabled colour, and only an unchosen disabled row gets the cancel mark.
        const NuvoIconShape shape = row.chosen ? NuvoIconShape::CheckCircle
            : !row.enabled                     ? NuvoIconShape::CancelCircle
                                               : NuvoIconShape::RadioCircle;
        auto *icon = new NuvoLabel(button);
        icon->setObjectName(row.chosen ? QStringLiteral("bookmark-row-checked")
                : !row.enabled         ? QStringLiteral("bookmark-row-blocked")
                                       : QStringLiteral("bookmark-row-open"));
        icon->setPixmap(NuvoIcons::icon(shape, row.enabled ? style.accent : style.disabled, style.rowIconSize)
                            .pixmap(style.rowIconSize, style.rowIconSize));
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        rowLayout->addWidget(icon);
        // Copied for the click handler, because the view the row belongs to is gone by the time of
        // a click.
        const std::optional<QString> target = row.target;
        connect(button, &QPushButton::clicked, this, [this, target] { m_model->choose(target); });
        layout->addWidget(button);
    }
    m_rows = rows;
    m_rowsLayout->addWidget(rows);
    // A new child counts as hidden, and layouts skip hidden widgets. Showing it now lets the
    // fitting at the end of render() include the rows.
    rows->show();
}

// Searches only the current rows widget, so replaced rows still waiting for deletion are not
// listed.
QList<QPushButton *> BookmarkMoveSheet::rowButtons() const
{
    QList<QPushButton *> out;
    if (!m_rows)
        return out;
    for (QPushButton *button : m_rows->findChildren<QPushButton *>(QStringLiteral("bookmark-move-row")))
        out.append(button);
    return out;
}

// Visibility is judged relative to the sheet, so labels hidden by render() are left out even while
// the sheet itself is not on screen, and labels scrolled out of view are included.
QStringList BookmarkMoveSheet::visibleTexts() const
{
    QStringList out;
    for (const QLabel *label : findChildren<QLabel *>()) {
        if (label->isVisibleTo(this) && !label->text().isEmpty())
            out.append(label->text());
    }
    return out;
}

// The same button finishes or moves, so the view is read afresh at the press. A finish-only view
// takes the ordinary leave() path and sends no move.
void BookmarkMoveSheet::pressMain()
{
    const BookmarkMoveSheetView view = m_model->view();
    if (view.finishOnly)
        leave();
    else if (view.mainEnabled)
        fireAndForget(runMove());
}

// Both runMove() and the feedback card can report the same success, so a second call returns
// early. The result 1 sets this close apart from the empty one used for closeRequested.
void BookmarkMoveSheet::closeConfirmed()
{
    if (isFinished())
        return;
    m_model->allowPop();
    finish(1);
}

// The sheet may be destroyed while the move is awaited, so it is touched afterwards only through
// the guarded pointer. A move that returns false leaves the sheet open.
QCoro::Task<void> BookmarkMoveSheet::runMove()
{
    QPointer<BookmarkMoveSheet> self(this);
    auto moving = m_model->move();
    const bool moved = co_await std::move(moving);
    if (self && moved)
        self->closeConfirmed();
}

bool BookmarkMoveSheet::leaveNeedsConfirmation() const
{
    return !m_model->canPop();
}

// Passing true selects the text about an operation already sent; the default noun is then unused.
QCoro::Task<bool> BookmarkMoveSheet::confirmLeave()
{
    auto asking = confirmDiscardBookmarkDraft(this, true);
    co_return co_await std::move(asking);
}

// Releases the model when the user leaves, as closeConfirmed() does after a success.
void BookmarkMoveSheet::aboutToLeave()
{
    m_model->allowPop();
}
