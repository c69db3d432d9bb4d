/*
 * Asks in a bottom sheet who may see the posts and hands the answer back to a coroutine. choose()
 * opens the sheet and waits for its result; the radio buttons keep m_selected up to date, and the
 * two buttons below finish the sheet with that value or with none. The choice travels through the
 * base sheet as an int and is turned back into the enum at the end.
 */
#include "components/mine/post_visibility_sheet.h"

#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

PostVisibilitySheet::PostVisibilitySheet(QWidget *anchor, PostVisibility initial)
    : NuvoBottomSheet(anchor, MineStyle::standard().surface, MineStyle::standard().sheetBarrier,
          MineStyle::standard().account.sheetTopRadius, 0.9)
    , m_selected(initial)
{
    const MineStyle &style = MineStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("post-visibility-sheet"));
    // The layout belongs to content, so the widgets added to it without a parent become children
    // of content.
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(style.account.sheetPadding);
    auto *handle = new QWidget;
    handle->setObjectName(QStringLiteral("post-visibility-drag-handle"));
    handle->setFixedSize(style.account.handle);
    handle->setAttribute(Qt::WA_StyledBackground);
    // Half the height as radius gives round ends: a handle 4 high gets 2.
    handle->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;").arg(nuvoCssColor(style.hairline)).arg(style.account.handle.height() / 2));
    layout->addWidget(handle, 0, Qt::AlignHCenter);
    layout->addSpacing(style.account.handleGap);
    auto *title = new QLabel(QStringLiteral("谁可以看我的动态"));
    title->setObjectName(QStringLiteral("post-visibility-title"));
    title->setFont(style.account.sheetTitle.font);
    title->setAccessibleName(title->text());
    layout->addWidget(title);
    layout->addSpacing(style.account.rowGap);
    // The order must follow the enum's numeric values, because select() uses the value as an index
    // into m_options.
    for (PostVisibility value : { PostVisibility::everyone, PostVisibility::friendsAndFollowers, PostVisibility::onlyMe }) {
        auto *option = new QRadioButton(PostVisibilities::label(value));
        option->setObjectName(QStringLiteral("post-visibility-option-") + PostVisibilities::apiValue(value));
        // Right to left puts the round mark on the right side of the row, with the text on the
        // other side.
        option->setLayoutDirection(Qt::RightToLeft);
        option->setMinimumHeight(style.account.visibilityRowHeight);
        option->setFont(style.account.body.font);
        // Set before the connection below, so it does not reach the handler; m_selected already
        // holds initial.
        option->setChecked(value == initial);
        option->setStyleSheet(QStringLiteral("QRadioButton { border-bottom: 1px solid %1; }").arg(nuvoCssColor(style.hairline)));
        // A change of choice toggles two buttons, the old one off and the new one on; the check
        // lets just the new one write its value.
        connect(option, &QRadioButton::toggled, this, [this, value](bool checked) {
            if (checked)
                m_selected = value;
        });
        m_options.append(option);
        layout->addWidget(option);
    }
    layout->addSpacing(style.account.titleGap);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(style.account.buttonGap);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("post-visibility-cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Outlined);
    auto *confirm = new QPushButton(QStringLiteral("确定"));
    confirm->setObjectName(QStringLiteral("post-visibility-confirm"));
    NuvoTheme::setButtonKind(confirm, NuvoButtonKind::Filled);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm, 1);
    layout->addLayout(buttons);
    // An empty result stands for no choice, so it cannot be mistaken for the number of an option.
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    // m_selected is read at the click, not when connecting, so the latest choice is sent.
    connect(confirm, &QPushButton::clicked, this, [this] { finish(static_cast<int>(m_selected)); });
    setContent(content);
}

// Goes through the radio button, so the mark and m_selected change together just as with a click.
// The value must be a valid index into m_options.
void PostVisibilitySheet::select(PostVisibility visibility)
{
    m_options.at(static_cast<int>(visibility))->setChecked(true);
}

QCoro::Task<std::optional<PostVisibility>> PostVisibilitySheet::choose(QWidget *anchor, PostVisibility initial)
{
    auto *sheet = new PostVisibilitySheet(anchor, initial);
    const std::optional<int> chosen = co_await sheet->result();
    // Without a choice the caller gets nullopt and can leave its current setting alone.
    if (!chosen)
        co_return std::nullopt;
    co_return static_cast<PostVisibility>(*chosen);
}
