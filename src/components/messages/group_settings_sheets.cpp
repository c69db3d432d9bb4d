/*
 * Builds three bottom sheets for group settings: the name editor, the notice editor and the admin
 * picker, each awaited as a coroutine that yields an optional value. The two editors hand a
 * builder lambda to showTextInputBottomSheet and return trimmed text through its close callback.
 * The admin picker is a sheet class of its own that keeps the chosen ids in a set, and its rows
 * only mirror that set. An empty optional means the sheet ended without a confirmed value. Small
 * helpers give all three the same handle, title and spacing.
 */
#include "components/messages/group_settings_sheets.h"

#include "components/common/nuvo_bottom_sheet.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/text_input_bottom_sheet.h"
#include "components/messages/group_member_preview.h"
#include "components/messages/group_settings_style.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Both limits are compared with QString sizes, which count UTF-16 units, so a character outside
// the basic plane, such as many emoji, uses two.
constexpr int kGroupNameLimit = 30;
constexpr int kGroupNoticeLimit = 500;

QLabel *groupSheetLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    // Member names reach this label too, so plain text keeps anything that looks like markup in
    // them literal.
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

QWidget *groupSheetHandle(QWidget *parent)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    auto *handle = new QWidget(parent);
    handle->setFixedSize(s.handleWidth, s.handleHeight);
    // Half the height as the radius gives fully round ends: a height of 4 gets a radius of 2.
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(s.handle.name()).arg(s.handleHeight / 2));
    return handle;
}

// The two buttons side by side at the bottom of an edit sheet.
QPair<QPushButton *, QPushButton *> groupSheetButtons(QVBoxLayout *column, QWidget *parent, const QString &confirmLabel,
    const QString &keyPrefix)
{
    // The buttons come back unconnected, cancel first, and the caller wires them. The prefix names
    // them: "edit_chat_group_name" gives "edit_chat_group_name_cancel" and
    // "edit_chat_group_name_confirm".
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    auto *row = new QHBoxLayout;
    row->setSpacing(s.sheetGap);
    auto *cancel = new QPushButton(QStringLiteral("取消"), parent);
    cancel->setObjectName(keyPrefix + QStringLiteral("_cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    auto *confirm = new QPushButton(confirmLabel, parent);
    confirm->setObjectName(keyPrefix + QStringLiteral("_confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    for (QPushButton *button : { cancel, confirm }) {
        button->setFixedHeight(s.buttonHeight);
        // Equal stretch gives both buttons the same share of the row, whatever their labels.
        row->addWidget(button, 1);
    }
    column->addLayout(row);
    return { cancel, confirm };
}

// Installs the layout on the content widget with the handle and title already in it; callers
// append their own widgets below, so the order of their calls is the order on screen.
QVBoxLayout *groupSheetColumn(QWidget *content, const QString &title)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.sheetPadding, s.sheetGap, s.sheetPadding, s.sheetPadding);
    column->setSpacing(s.sheetGap);
    column->addWidget(groupSheetHandle(content), 0, Qt::AlignHCenter);
    column->addWidget(groupSheetLabel(title, s.sheetTitle, content));
    return column;
}

// One candidate row of the admin sheet: avatar, name and the selection ring; a click toggles it.
class GroupAdminCandidateRow final : public QWidget {
public:
    GroupAdminCandidateRow(const GroupAdminCandidate &candidate, bool selected, std::function<void()> onToggle, QWidget *parent)
        : QWidget(parent)
        , m_selected(selected)
        , m_onToggle(std::move(onToggle))
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        setObjectName(QStringLiteral("chat_group_admin_candidate_%1").arg(candidate.member.userId));
        setFixedHeight(s.memberRowHeight);
        setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        // The ring is painted by paintEvent and is no child widget, so the right margin has to
        // keep the name from running under it.
        row->setContentsMargins(0, 0, s.selectionIndicator + 8, 0);
        row->setSpacing(12);
        row->addWidget(makeGroupMemberAvatar(candidate.member.avatarUrl, s.memberRowAvatarRadius, this));
        QLabel *name = groupSheetLabel(candidate.displayName, s.rowTitle, this);
        // Ignoring the name's preferred width lets a long name shrink to the space left instead of
        // widening the row.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(name, 1);
    }

    // Lets the callback be set after construction, since it needs a pointer to the row itself.
    void setToggle(std::function<void()> onToggle) { m_onToggle = std::move(onToggle); }

    // Changes only the drawing and does not run the toggle callback, so the callback can call it
    // without looping.
    void setSelected(bool selected)
    {
        m_selected = selected;
        update();
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QWidget::mouseReleaseEvent(event);
        // A release outside the row leaves the selection as it was.
        if (rect().contains(event->position().toPoint()) && m_onToggle)
            m_onToggle();
    }
    void paintEvent(QPaintEvent *) override
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const int d = s.selectionIndicator;
        // The ring ends one pixel inside the right edge and is centred vertically. With a width of
        // 300, a height of 52 and d = 20 it starts at x = 279, y = 16. It uses d + 1 of the d + 8
        // margin, which leaves 7 pixels beside the name.
        const QRectF ring(width() - d - 1, (height() - d) / 2.0, d, d);
        if (m_selected) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(s.accent);
            painter.drawEllipse(ring);
            QPen tick(s.onAccent, 2);
            tick.setCapStyle(Qt::RoundCap);
            painter.setPen(tick);
            const QPointF c = ring.center();
            // The tick's offsets are fixed pixels from the ring's centre, so they do not scale
            // with selectionIndicator.
            painter.drawPolyline(QPolygonF { c + QPointF(-4.5, 0), c + QPointF(-1.5, 3.5), c + QPointF(5, -3.5) });
        } else {
            painter.setPen(QPen(s.cardBorder, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The inset is half of the 1.5 pen width, so the stroke's outer edge matches the
            // filled circle and the ring does not change size when toggled.
            painter.drawEllipse(ring.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }

private:
    bool m_selected;
    std::function<void()> m_onToggle;
};

// The admin selection sheet: the search field filters the rows in place; the confirm button returns the selection.
class GroupAdminSelectionSheet final : public NuvoBottomSheet {
public:
    GroupAdminSelectionSheet(QWidget *anchor, QList<GroupAdminCandidate> candidates, QSet<qint64> admins)
        : NuvoBottomSheet(anchor, GroupSettingsStyle::standard().card, GroupSettingsStyle::standard().barrier,
              GroupSettingsStyle::standard().sheetCornerRadius, GroupSettingsStyle::standard().adminSheetHeight)
        , m_candidates(std::move(candidates))
        , m_selected(std::move(admins))
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        setObjectName(QStringLiteral("chat_group_admin_sheet"));
        auto *content = new QWidget;
        QVBoxLayout *column = groupSheetColumn(content, QStringLiteral("设置管理员"));
        m_search = new QLineEdit(content);
        m_search->setObjectName(QStringLiteral("chat_group_admin_search"));
        nuvoInputDecoration(QStringLiteral("搜索群成员")).applyTo(m_search);
        m_search->setFixedHeight(s.fieldHeight);
        column->addWidget(m_search);
        auto *scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *rows = new QWidget(scroll);
        m_rows = new QVBoxLayout(rows);
        m_rows->setContentsMargins(0, 0, 0, 0);
        m_rows->setSpacing(0);
        scroll->setWidget(rows);
        const int height = anchor && anchor->window() ? int(anchor->window()->height() * s.adminSheetHeight) : 480;
        // The minimum follows the anchor's window: at a height of 800 and a fraction of 0.75 the
        // sheet takes 600, so the list gets at least 380. Without an anchor 480 is assumed, giving
        // 260. The floor of 120 applies once the sheet height drops below 340.
        scroll->setMinimumHeight(std::max(120, height - 220));
        column->addWidget(scroll, 1);
        m_empty = groupSheetLabel(QStringLiteral("未找到群成员"), s.message, content);
        m_empty->setAlignment(Qt::AlignCenter);
        column->addWidget(m_empty);
        m_confirm = new QPushButton(content);
        m_confirm->setObjectName(QStringLiteral("chat_group_admin_confirm"));
        NuvoTheme::setButtonKind(m_confirm, NuvoButtonKind::Filled);
        m_confirm->setFixedHeight(s.buttonHeight);
        column->addWidget(m_confirm);
        setContent(content);
        connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildRows(); });
        connect(m_confirm, &QPushButton::clicked, this, [this] {
            // The result must be stored before finish(), because the finished handler in
            // showGroupAdminSelectionSheet reads it through selection(). The 0 carries no choice.
            m_result = m_selected;
            finish(0);
        });
        // The first fill has to come last: it uses the search field, the row layout, the empty
        // text and the confirm button.
        rebuildRows();
    }

    // Empty until the confirm button is clicked, which sets a closed sheet apart from a confirmed
    // selection of nobody (an empty set).
    [[nodiscard]] const std::optional<QSet<qint64>> &selection() const { return m_result; }

private:
    // Throws away the rows and creates new ones for the current search text. The selection lives
    // in m_selected, not in the rows, so it survives: with three chosen and two of them filtered
    // out, the button still counts three.
    void rebuildRows()
    {
        while (QLayoutItem *item = m_rows->takeAt(0)) {
            // takeAt() hands over only the layout item; the widget still belongs to its parent and
            // must be deleted separately. The stretch from the previous fill has no widget, so
            // only its item is deleted.
            if (QWidget *widget = item->widget())
                widget->deleteLater();
            delete item;
        }
        const QList<GroupAdminCandidate> visible = filterGroupAdminCandidates(m_candidates, m_search->text());
        for (const GroupAdminCandidate &candidate : visible) {
            const qint64 id = candidate.member.userId;
            auto *row = new GroupAdminCandidateRow(candidate, m_selected.contains(id), {}, m_rows->parentWidget());
            const QPointer<GroupAdminCandidateRow> guarded(row);
            // The set is changed first and the row then redrawn from it, so the two cannot
            // disagree. The row is held by a QPointer because rebuildRows replaces rows while the
            // sheet stays open.
            row->setToggle([this, id, guarded] {
                if (m_selected.contains(id))
                    m_selected.remove(id);
                else
                    m_selected.insert(id);
                if (guarded)
                    guarded->setSelected(m_selected.contains(id));
                updateConfirm();
            });
            m_rows->addWidget(row);
        }
        // Takes up the spare height, so a few matches stay packed at the top.
        m_rows->addStretch(1);
        m_empty->setVisible(visible.isEmpty());
        updateConfirm();
    }

    // Counts the whole set, including ids passed in as admins that have no candidate row; those
    // are also part of the returned selection.
    void updateConfirm() { m_confirm->setText(QStringLiteral("确认（已选 %1）").arg(m_selected.size())); }

    QList<GroupAdminCandidate> m_candidates;
    QSet<qint64> m_selected;
    // Set only on confirmation; m_selected is the working copy that changes with each click.
    std::optional<QSet<qint64>> m_result;
    QLineEdit *m_search = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace

bool groupTextFits(const QString &text, int limit)
{
    // The length is that of the trimmed text, the same form the sheets return. With a limit of 30,
    // lengths 1 and 30 pass while 0 and 31 fail.
    const qsizetype length = Text::trim(text).size();
    return length >= 1 && length <= limit;
}

QList<GroupAdminCandidate> filterGroupAdminCandidates(const QList<GroupAdminCandidate> &candidates, const QString &search)
{
    // A search that trims to nothing returns the full list. Otherwise both sides are lowercased,
    // and a hit in the display name, the nickname or the sort key is enough; matches keep their
    // original order.
    const QString needle = Text::trim(search).toLower();
    if (needle.isEmpty())
        return candidates;
    QList<GroupAdminCandidate> found;
    for (const GroupAdminCandidate &candidate : candidates) {
        if (candidate.displayName.toLower().contains(needle) || candidate.member.nickname.toLower().contains(needle)
            || candidate.member.nicknameSortKey.toLower().contains(needle))
            found.append(candidate);
    }
    return found;
}

QCoro::Task<std::optional<QString>> showEditGroupNameSheet(QWidget *context, QString initial)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    TextInputSheetOptions options;
    // The starting name goes in through the options, whereas the notice sheet fills its own
    // editor.
    options.initialText = initial;
    options.barrierColor = s.barrier;
    options.topCornerRadius = s.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<QString>(
        context,
        [](NuvoTextInputSheet *sheet, QLineEdit *field, std::function<void(QString)> close) -> QWidget * {
            const GroupSettingsStyle &s = GroupSettingsStyle::standard();
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("edit_chat_group_name_sheet"));
            QVBoxLayout *column = groupSheetColumn(content, QStringLiteral("修改群昵称"));
            auto *fieldRow = new QHBoxLayout;
            // The field is supplied by the helper; moving it under content lets it be laid out
            // with the sheet and share content's lifetime.
            field->setParent(content);
            field->setObjectName(QStringLiteral("edit_chat_group_name_input"));
            nuvoInputDecoration(QStringLiteral("请输入群名称")).applyTo(field);
            field->setMaxLength(kGroupNameLimit);
            field->setFixedHeight(s.fieldHeight);
            fieldRow->addWidget(field, 1);
            QLabel *counter = groupSheetLabel(QString(), s.counter, content);
            counter->setObjectName(QStringLiteral("edit_chat_group_name_counter"));
            fieldRow->addWidget(counter);
            column->addLayout(fieldRow);
            const QPair<QPushButton *, QPushButton *> buttons = groupSheetButtons(column, content, QStringLiteral("确定"),
                QStringLiteral("edit_chat_group_name"));
            QPushButton *cancel = buttons.first;
            QPushButton *confirm = buttons.second;
            const auto refresh = [field, counter, confirm] {
                // The counter shows the raw length while the button follows the trimmed one, so
                // text that trims to nothing is still counted but cannot be confirmed.
                counter->setText(QStringLiteral("%1/%2").arg(field->text().size()).arg(kGroupNameLimit));
                confirm->setEnabled(groupTextFits(field->text(), kGroupNameLimit));
            };
            // textChanged fires only on later edits, so the counter and button need this first
            // call.
            refresh();
            // With content as the context the connection ends with it, so the lambda cannot
            // outlive the child widgets it captured.
            QObject::connect(field, &QLineEdit::textChanged, content, refresh);
            const QPointer<NuvoTextInputSheet> guarded(sheet);
            QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
                // The sheet may already be gone or finished when the click arrives; it must not be
                // finished twice.
                if (guarded && !guarded->isFinished())
                    guarded->finish(std::nullopt);
            });
            const auto submit = [field, close] {
                // The check is repeated here because the Return key also submits, and a disabled
                // confirm button does not stop that.
                if (groupTextFits(field->text(), kGroupNameLimit))
                    close(Text::trim(field->text()));
            };
            QObject::connect(confirm, &QPushButton::clicked, content, submit);
            QObject::connect(field, &QLineEdit::returnPressed, content, submit);
            field->setFocus();
            return content;
        },
        s.card, options);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<QString>> showEditGroupNoticeSheet(QWidget *context, QString initial)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    TextInputSheetOptions options;
    options.barrierColor = s.barrier;
    options.topCornerRadius = s.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<QString>(
        context,
        [initial](NuvoTextInputSheet *sheet, QLineEdit *line, std::function<void(QString)> close) -> QWidget * {
            const GroupSettingsStyle &s = GroupSettingsStyle::standard();
            // The helper always supplies a single-line field, but a notice needs several lines.
            // The field is therefore hidden and parented to content, and a QPlainTextEdit takes
            // its place.
            line->hide();
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("edit_chat_group_notice_sheet"));
            line->setParent(content);
            QVBoxLayout *column = groupSheetColumn(content, QStringLiteral("编辑群公告"));
            auto *field = new QPlainTextEdit(content);
            field->setObjectName(QStringLiteral("edit_chat_group_notice_input"));
            field->setPlaceholderText(QStringLiteral("请输入群公告"));
            field->setPlainText(initial);
            field->setFixedHeight(s.noticeFieldHeight);
            column->addWidget(field);
            const QPair<QPushButton *, QPushButton *> buttons = groupSheetButtons(column, content, QStringLiteral("发布"),
                QStringLiteral("edit_chat_group_notice"));
            QPushButton *cancel = buttons.first;
            QPushButton *confirm = buttons.second;
            const auto refresh = [field, confirm] {
                // The field keeps at most 500 characters.
                const QString text = field->toPlainText();
                if (text.size() > kGroupNoticeLimit) {
                    // QPlainTextEdit has no maximum length, so the excess is cut here: a paste
                    // that brings the text to 510 leaves the first 500. Once connected,
                    // setPlainText() emits textChanged and runs this lambda again with the
                    // shortened text; that inner run updates the button, so the outer one just
                    // returns.
                    field->setPlainText(text.left(kGroupNoticeLimit));
                    // setPlainText() puts the cursor back at the start, so it is moved to the end
                    // for typing to go on.
                    field->moveCursor(QTextCursor::End);
                    return;
                }
                confirm->setEnabled(groupTextFits(text, kGroupNoticeLimit));
            };
            refresh();
            QObject::connect(field, &QPlainTextEdit::textChanged, content, refresh);
            const QPointer<NuvoTextInputSheet> guarded(sheet);
            QObject::connect(cancel, &QPushButton::clicked, content, [guarded] {
                if (guarded && !guarded->isFinished())
                    guarded->finish(std::nullopt);
            });
            // Only the button submits here, since Return inserts a line break in this editor. The
            // text is checked again before its trimmed form is passed on.
            QObject::connect(confirm, &QPushButton::clicked, content, [field, close] {
                if (groupTextFits(field->toPlainText(), kGroupNoticeLimit))
                    close(Text::trim(field->toPlainText()));
            });
            field->setFocus();
            return content;
        },
        s.card, options);
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<QSet<qint64>>> showGroupAdminSelectionSheet(
    QWidget *context, QList<GroupAdminCandidate> candidates, QSet<qint64> admins)
{
    auto *sheet = new GroupAdminSelectionSheet(context, std::move(candidates), std::move(admins));
    const QPointer<GroupAdminSelectionSheet> guarded(sheet);
    std::optional<QSet<qint64>> chosen;
    // Connected before the wait begins, so the selection is copied out while the sheet still
    // exists and the coroutine need not touch the sheet after resuming. chosen lives in the
    // coroutine frame, which is kept while the coroutine is suspended.
    QObject::connect(sheet, &NuvoOverlay::finished, sheet, [guarded, &chosen] {
        if (guarded)
            chosen = guarded->selection();
    });
    auto waiting = sheet->result();
    co_await std::move(waiting);
    // Still empty if the sheet was closed without confirming; callers must not treat that as an
    // empty set, which means that no one was selected.
    co_return chosen;
}
