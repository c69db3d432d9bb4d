/*
 * Gives the bookmark pages a common frame with a title, a back action and a body, plus helpers for
 * their usual widgets. A page hands over either a build function, whose content can be replaced
 * through scheduleRebuild(), or a finished body. The same back action serves the frame and the
 * keyboard handler. Helpers called without a parent leave it to the caller's layout to adopt the
 * widget.
 */
#include "pages/bookmark/bookmark_page_scaffold.h"

#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_keyboard_back.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

// Runs in the constructors' initializer lists, before the base class exists, so it must not use
// anything of the object.
NuvoScreenFrameOptions BookmarkPageScaffold::frameOptions(const QString &title)
{
    NuvoScreenFrameOptions options;
    options.title = title;
    options.background = BookmarkSheetStyle::standard().pageBackground;
    return options;
}

BookmarkPageScaffold::BookmarkPageScaffold(const QString &title, std::function<QWidget *()> build,
    std::function<void()> back, std::function<void()> resume, QWidget *parent)
    : NuvoScreenFrame(frameOptions(title), parent)
{
    // This copies the action and has to come before the std::move(back) below, after which back
    // can no longer be relied on.
    onBack(back);
    m_scroll = new NuvoRebuiltScrollArea(std::move(build), this);
    m_scroll->setObjectName(QStringLiteral("bookmark-page-scroll"));
    // The frame's background is the page's.
    m_scroll->setShowsBackgroundThrough(true);
    setBody(m_scroll);
    new BookmarkKeyboardBack(this, std::move(back), std::move(resume));
}

BookmarkPageScaffold::BookmarkPageScaffold(const QString &title, QWidget *body, std::function<void()> back,
    std::function<void()> resume, QWidget *parent)
    : NuvoScreenFrame(frameOptions(title), parent)
{
    onBack(back);
    setBody(body);
    new BookmarkKeyboardBack(this, std::move(back), std::move(resume));
}

void BookmarkPageScaffold::onBack(const std::function<void()> &back)
{
    setBackAction(back);
}

// Has an effect only on a page made with a build function; the other constructor creates no scroll
// area.
void BookmarkPageScaffold::scheduleRebuild()
{
    if (m_scroll)
        m_scroll->scheduleRebuild();
}

// Returns the outer widget to show and hands the inner layout to fill through the pointer, which
// must not be null as it is written unchecked.
QWidget *BookmarkPageScaffold::column(QVBoxLayout **layout)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("bookmark-page-content"));
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    // The column fills a narrow window and stays at a readable width, centred, in a wide one.
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QWidget(content);
    inner->setMaximumWidth(style.pageMaxContentWidth);
    inner->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addStretch(1);
    // Stretches of 1, 1000 and 1 give the column 1000 of 1002 parts, practically the full width.
    // Once it reaches its maximum width, the rest is split evenly between the two sides, which
    // centres it.
    row->addWidget(inner, 1000);
    row->addStretch(1);
    outer->addLayout(row);
    // Takes up the spare height, so that short content stays at the top.
    outer->addStretch(1);
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(style.pagePadding, style.pagePadding, style.pagePadding, style.pagePadding);
    column->setSpacing(0);
    *layout = column;
    return content;
}

QLabel *BookmarkPageScaffold::label(const QString &text, const NuvoTextStyle &style, QWidget *parent)
{
    auto *label = new NuvoLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(nuvoCssColor(style.color)));
    return label;
}

// kind is a NuvoButtonKind passed as an int and is cast back unchecked, so callers must convert
// from that enum.
QPushButton *BookmarkPageScaffold::button(const QString &text, int kind, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    NuvoTheme::setButtonKind(button, static_cast<NuvoButtonKind>(kind));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *BookmarkPageScaffold::progress()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("bookmark-page-progress"));
    // An equal minimum and maximum of 0 makes Qt show a busy bar without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(style.progressHeight);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; } QProgressBar::chunk { background: %2; }")
                           .arg(nuvoCssColor(style.progressTrack), nuvoCssColor(style.accent)));
    return bar;
}

QWidget *BookmarkPageScaffold::messageCard(const QStringList &lines, const QString &action, bool enabled,
    std::function<void()> onAction, bool highlighted)
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style.buttonRowGap);
    for (const QString &line : lines)
        layout->addWidget(label(line, style.body, content));
    // Without an action text there is no button, and onAction is never called. With one, onAction
    // may still be empty, so the handler checks it before calling.
    if (!action.isEmpty()) {
        QPushButton *act = button(action, int(NuvoButtonKind::Text), content);
        act->setEnabled(enabled);
        QObject::connect(act, &QPushButton::clicked, act, [onAction = std::move(onAction)] {
            if (onAction)
                onAction();
        });
        layout->addWidget(act, 0, Qt::AlignLeft);
    }
    return new BookmarkGroupCard(content, highlighted);
}
