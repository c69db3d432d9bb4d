/*
 * Shows a bottom sheet that looks a group up by its code and gives the caller the id of the group
 * tapped. Input goes from the field and the button to the view model, which answers through one
 * subscription that sets the button, the message and the result tile from each state. A tap on the
 * tile asks the view model for the chosen id, and the sheet closes with a value only if it gets
 * one.
 */
#include "pages/messages/group_code_search_sheet.h"

#include "async/fire_and_forget.h"
#include "components/chat/group_composite_avatar.h"
#include "components/chat/groups_page_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/text_input_bottom_sheet.h"
#include "constants/theme/nuvo_theme.h"
#include "viewmodels/messages/group_code_search_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Drops an exception that leaves the search task. What the user sees comes from the view model's
// state, not from here.
void groupCodeSheetIgnore(std::exception_ptr) {}

// Plain text format keeps a group name that contains markup from being shown as rich text.
// QColor::name() gives "#rrggbb", so the colour is applied without its alpha.
QLabel *groupCodeSheetLabel(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name()));
    return label;
}

// The bordered tile of the group found: its picture, name, member count with its status, and a chevron.
class GroupCodeResultTile final : public QWidget {
public:
    explicit GroupCodeResultTile(QWidget *parent)
        : QWidget(parent)
    {
        const GroupsPageStyle &s = GroupsPageStyle::standard();
        setObjectName(QStringLiteral("group-code-search-result"));
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground, false);
        auto *row = new QHBoxLayout(this);
        // The left margin holds the avatar, which is painted and not a child widget: padding,
        // avatar, padding. With a padding of 12 and an avatar of 48 the texts would start at 72;
        // paintEvent must use the same sizes.
        row->setContentsMargins(s.resultPadding + s.resultAvatar + s.resultPadding, s.resultPadding,
            s.resultPadding, s.resultPadding);
        row->setSpacing(s.resultPadding);
        auto *texts = new QVBoxLayout;
        m_name = groupCodeSheetLabel(QString(), s.resultName, this);
        m_name->setObjectName(QStringLiteral("group-code-search-result-name"));
        // Caps the name at two lines and 2 spare pixels: a line spacing of 20 gives 42.
        m_name->setMaximumHeight(QFontMetrics(s.resultName.font).lineSpacing() * 2 + 2);
        m_subtitle = groupCodeSheetLabel(QString(), s.resultSubtitle, this);
        m_subtitle->setObjectName(QStringLiteral("group-code-search-result-subtitle"));
        // Two lines of its own ("… 人 · …" and "查看社群详情"): its height does not hang on the width.
        m_subtitle->setWordWrap(false);
        texts->addWidget(m_name);
        texts->addWidget(m_subtitle);
        row->addLayout(texts, 1);
        auto *chevron = new NuvoLabel(this);
        chevron->setPixmap(NuvoIcons::icon(NuvoIconShape::ChevronRight, s.explanation.color, 16).pixmap(16, 16));
        row->addWidget(chevron);
        // Room for a name on two lines above the two lines of the subtitle.
        const int lines = 2 * QFontMetrics(s.resultName.font).lineSpacing()
            + 2 * QFontMetrics(s.resultSubtitle.font).lineSpacing();
        // The taller of avatar and texts decides. With line spacings of 20 and 16 the texts need
        // 72, so an avatar of 48 adds nothing and the minimum is 72 and two paddings.
        setMinimumHeight(std::max(s.resultAvatar, lines) + 2 * s.resultPadding);
    }

    // The labels repaint themselves when their text changes, but the avatar is drawn from m_group
    // by the tile, hence the update().
    void setGroup(const ChatGroupSummary &group)
    {
        m_group = group;
        m_name->setText(group.name);
        m_subtitle->setText(GroupCodeSearchViewModel::resultSubtitle(group));
        update();
    }

    // Set by the owner after construction; while it is empty a click does nothing.
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupsPageStyle &s = GroupsPageStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(s.border, 1));
        painter.setBrush(s.sheetSurface);
        // The inset of half a pixel centres the 1 pixel pen on the pixel row, so the border is
        // sharp and is not cut off at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.resultRadius, s.resultRadius);
        // Centred vertically: a tile 96 high with an avatar of 48 puts its top at 24.
        const QRectF avatar(s.resultPadding, (height() - s.resultAvatar) / 2.0, s.resultAvatar, s.resultAvatar);
        GroupCompositeAvatar::paint(painter, avatar,
            GroupCompositeAvatar::Content { m_group.avatarMembers, m_group.avatarUrl, {} }, {});
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that got the press, even when the pointer has left
        // it. The rect test lets the user cancel by dragging off the tile.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap)
            onTap();
    }

private:
    ChatGroupSummary m_group;
    QLabel *m_name = nullptr;
    QLabel *m_subtitle = nullptr;
};

// Builds the sheet's widgets and wires them to the view model. The content becomes the parent of
// both the view model and the field, so both end with it; the owner is only watched, and close is
// called with the chosen group's id.
QWidget *groupCodeSheetContent(
    NuvoTextInputSheet *owner, GroupCodeSearchViewModel *viewModel, QLineEdit *field, std::function<void(qint64)> close)
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("group-code-search-sheet"));
    viewModel->setParent(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.sheetPadding, s.sheetPadding, s.sheetPadding, s.sheetPadding);
    column->setSpacing(s.sheetGap);
    column->addWidget(groupCodeSheetLabel(QStringLiteral("按群号查找"), s.sheetTitle, content));
    column->addWidget(groupCodeSheetLabel(
        QStringLiteral("输入完整群号。仅展示群主已允许被查找的社群，加入仍需遵循群内规则。"), s.explanation, content));
    field->setParent(content);
    field->setObjectName(QStringLiteral("group-code-search-input"));
    nuvoInputDecoration(QStringLiteral("例如 group_a1b2c3d4")).applyTo(field);
    field->setMaxLength(GroupCodeSearchViewModel::kMaxLength);
    field->setFixedHeight(s.fieldHeight);
    field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(field);
    auto *button = new QPushButton(QStringLiteral("搜索"), content);
    button->setObjectName(QStringLiteral("group-code-search-button"));
    NuvoTheme::setButtonKind(button, NuvoButtonKind::Filled);
    button->setFixedHeight(s.buttonHeight);
    column->addWidget(button);
    QLabel *message = groupCodeSheetLabel(QString(), s.message, content);
    message->setObjectName(QStringLiteral("group-code-search-message"));
    message->hide();
    column->addWidget(message);
    auto *tile = new GroupCodeResultTile(content);
    tile->hide();
    column->addWidget(tile);
    column->addStretch(1);

    // The handlers below hold a guarded pointer, because they may be called when the view model
    // has already been destroyed.
    const QPointer<GroupCodeSearchViewModel> holder(viewModel);
    // The button and the Return key share this function, and the text is read at the moment of the
    // search. Return works even while the button is disabled, so the view model decides what a
    // second search does.
    const auto search = [holder, field] {
        if (holder)
            fireAndForget(holder->search(field->text()), groupCodeSheetIgnore);
    };
    QObject::connect(button, &QPushButton::clicked, content, search);
    QObject::connect(field, &QLineEdit::returnPressed, content, search);
    // textEdited reports the user's own edits and not setText(), so filling the field from code
    // would not count as an edit.
    QObject::connect(field, &QLineEdit::textEdited, content, [holder] {
        if (holder)
            holder->edited();
    });
    // The view model has the last word on a tap: when chooseResult() gives no id, the sheet stays
    // open.
    tile->onTap = [holder, close] {
        if (!holder)
            return;
        if (const std::optional<qint64> id = holder->chooseResult())
            close(*id);
    };
    const QPointer<NuvoTextInputSheet> sheet(owner);
    // Each state is applied in full, so a state without a message or a result hides what the one
    // before it showed.
    viewModel->subscribe(content, [sheet, button, message, tile](const GroupCodeSearchState &state) {
        button->setEnabled(!state.isSearching);
        button->setText(state.isSearching ? QStringLiteral("正在查找…") : QStringLiteral("搜索"));
        message->setVisible(state.message.has_value());
        message->setText(state.message.value_or(QString()));
        tile->setVisible(state.result.has_value());
        // Without a result the tile keeps its last group, which is not visible as the tile was
        // hidden just above.
        if (state.result)
            tile->setGroup(*state.result);
        // The sheet grows with the message and the result.
        if (sheet)
            QTimer::singleShot(0, sheet, [sheet] {
                // Runs on a later turn of the event loop, after this handler has changed all the
                // widgets, so the refit works with the new content.
                if (sheet)
                    sheet->refitContent();
            });
    });
    return content;
}

} // namespace

QCoro::Task<std::optional<qint64>> showGroupCodeSearchSheet(
    QWidget *context, std::function<GroupCodeSearchViewModel *()> makeHolder)
{
    const GroupsPageStyle &s = GroupsPageStyle::standard();
    TextInputSheetOptions options;
    options.barrierColor = s.sheetBarrier;
    options.topCornerRadius = s.sheetCornerRadius;
    auto showing = showTextInputBottomSheet<qint64>(
        context,
        [makeHolder](NuvoTextInputSheet *sheet, QLineEdit *field, std::function<void(qint64)> close) -> QWidget * {
            // Made only when the sheet builds its content, one view model for each sheet;
            // groupCodeSheetContent gives it its parent.
            auto *viewModel = makeHolder();
            return groupCodeSheetContent(sheet, viewModel, field, std::move(close));
        },
        s.sheetSurface, options);
    // A QCoro task can be moved but not copied, hence the move. An empty result is passed on to
    // the caller as it is.
    co_return co_await std::move(showing);
}
