/*
 * Shows a bottom sheet in which the user searches for a friend and picks one, and returns that
 * candidate to the awaiting caller. Input, scrolling and retry buttons call the view model; its
 * state changes come back through the subscription and make render() rebuild the whole result
 * list. A press on a row's button goes through choose(), which passes the candidate to the sheet's
 * close callback. The widgets keep no copy of the search state, so what is shown follows from the
 * view model alone.
 */
#include "pages/mine/manager_invite_sheet.h"

#include "api/im/friend_candidate.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/text_input_bottom_sheet.h"
#include "components/mine/creator_manager_delegate.h"
#include "components/mine/creator_manager_style.h"
#include "components/mine/mine_style.h"
#include "constants/theme/nuvo_css.h"
#include "providers/provider_container.h"
#include "viewmodels/mine/manager_invite_view_model.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fewer than this many pixels left to the end of the results load the next page.
constexpr int kInviteMoreThreshold = 280;

// Wraps by default, so a caller that needs a single line has to switch that off. The object name
// is set only when one is given.
QLabel *inviteLabel(const QString &text, const QFont &font, const QColor &color, const QString &name = {})
{
    auto *label = new NuvoLabel(text);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    label->setWordWrap(true);
    if (!name.isEmpty())
        label->setObjectName(name);
    return label;
}

QPushButton *inviteTextButton(const QString &text, const QString &name)
{
    const MineStyle &mine = MineStyle::standard();
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(mine.account.caption.font);
    button->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 8px; }").arg(nuvoCssColor(mine.brand)));
    return button;
}

// The initial in a circle: the friend's avatar until pictures load here.
class InviteInitialAvatar final : public QWidget {
public:
    explicit InviteInitialAvatar(QString initial)
        : m_initial(std::move(initial))
    {
        // Width and height are equal, which is what makes the ellipse in paintEvent a circle.
        const int size = CreatorManagerStyle::standard().avatarSize;
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &mine = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // No pen while the disc is filled, or it would get an outline; the pen set afterwards
        // colours the letter.
        painter.setPen(Qt::NoPen);
        painter.setBrush(mine.account.avatarGround);
        painter.drawEllipse(rect());
        painter.setPen(mine.brand);
        painter.setFont(CreatorManagerStyle::standard().titleFont);
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

} // namespace

// Suspends until the sheet is done. The content callback builds the view model and the widget
// together, so each opening starts with a fresh search.
QCoro::Task<std::optional<FriendCandidate>> ManagerInviteSheet::pick(
    QWidget *context, ProviderContainer &container, std::function<bool()> current)
{
    const MineStyle &mine = MineStyle::standard();
    // Kept by address for the content callback, so the container must still exist when the view
    // model uses it.
    ProviderContainer *providers = &container;
    TextInputSheetOptions options;
    options.topCornerRadius = mine.home.sheetCornerRadius;
    auto content = [providers, current](NuvoTextInputSheet *sheet, QLineEdit *field,
                       std::function<void(FriendCandidate)> close) -> QWidget * {
        // The holder acts while the sheet is open and the page that opened it is current.
        const QPointer<NuvoTextInputSheet> guard(sheet);
        // The order matters: guard is null once the sheet is destroyed, and isFinished() may be
        // asked only before that. An empty current makes the test false, so a caller has to pass a
        // real function.
        auto viewModel = std::make_unique<ManagerInviteViewModel>(
            *providers, [guard, current] { return guard && !guard->isFinished() && current && current(); });
        return new ManagerInviteSheet(sheet, field, std::move(viewModel), current, std::move(close));
    };
    co_return co_await showTextInputBottomSheet<FriendCandidate>(context, std::move(content), mine.surface, options);
}

// The field is made by the sheet, not here; adding it to this layout moves it under this widget.
// The view model is owned here and goes with the content.
ManagerInviteSheet::ManagerInviteSheet(NuvoTextInputSheet *sheet, QLineEdit *field,
    std::unique_ptr<ManagerInviteViewModel> viewModel, std::function<bool()> current,
    std::function<void(FriendCandidate)> select, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
    , m_field(field)
    , m_current(std::move(current))
    , m_select(std::move(select))
    , m_viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("manager-invite-content"));

    const MineStyle &mine = MineStyle::standard();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(mine.account.sheetPadding);
    layout->setSpacing(mine.account.buttonGap);
    auto *title = inviteLabel(QStringLiteral("邀请管理员"), mine.account.sheetTitle.font, mine.ink);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *note = inviteLabel(QStringLiteral("仅搜索我的好友"), mine.account.caption.font, mine.muted);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);

    auto *fieldRow = new QHBoxLayout;
    fieldRow->setSpacing(mine.account.rowGap);
    m_field->setObjectName(QStringLiteral("manager-invite-field"));
    m_field->setPlaceholderText(QStringLiteral("昵称 / 完整 CoBo 号 / 手机号"));
    m_field->setMaxLength(64);
    m_field->setFont(mine.account.body.font);
    m_field->setMinimumHeight(mine.settings.compactMinHeight);
    m_field->setStyleSheet(mine.account.fieldStyleSheet(QStringLiteral("QLineEdit"), mine.account.warmOutline, mine.brand));
    fieldRow->addWidget(m_field, 1);
    m_searchButton = new QToolButton;
    m_searchButton->setObjectName(QStringLiteral("manager-invite-search"));
    m_searchButton->setToolTip(QStringLiteral("搜索"));
    m_searchButton->setAutoRaise(true);
    m_searchButton->setIcon(NuvoIcons::icon(NuvoIconShape::Search, mine.ink, mine.account.iconSize));
    fieldRow->addWidget(m_searchButton);
    layout->addLayout(fieldRow);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("manager-invite-results"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_column = new QWidget;
    m_rows = new QVBoxLayout(m_column);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // The column already has its layout at this point, as QScrollArea requires for the widget to
    // become visible.
    m_scroll->setWidget(m_column);
    layout->addWidget(m_scroll, 1);

    // textEdited fires for the user's typing only, so text set by code would not reach the view
    // model.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) { m_viewModel->changed(text); });
    // Enter does not depend on the button's enabled state, so search() can also be called while
    // the button is disabled.
    connect(m_field, &QLineEdit::returnPressed, this, [this] { fireAndForget(m_viewModel->search()); });
    connect(m_searchButton, &QToolButton::clicked, this, [this] { fireAndForget(m_viewModel->search()); });
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScrolled(); });
    // A rebuilt list can change the range without moving the value, so the distance to the end is
    // tested again here. This lets a page that adds too few rows bring in the next one without a
    // scroll.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { onScrolled(); });
    // Subscribed after the widgets exist, because render() uses the search button and the row
    // layout.
    m_viewModel->subscribe(this, [this](const ManagerInviteState &) { render(); });
    fitHeight();
    m_field->setFocus();
}

// Defined where ManagerInviteViewModel is a complete type, which the unique_ptr needs to delete
// it.
ManagerInviteSheet::~ManagerInviteSheet() = default;

QList<QWidget *> ManagerInviteSheet::inviteButtons() const
{
    QList<QWidget *> buttons;
    for (QPushButton *button : m_column->findChildren<QPushButton *>()) {
        // The retry buttons are QPushButtons in the same column; the name prefix given in render()
        // tells the invite buttons apart from them.
        if (button->objectName().startsWith(QStringLiteral("manager-invite-candidate-")))
            buttons.append(button);
    }
    return buttons;
}

void ManagerInviteSheet::fitHeight()
{
    // 0.55 of the screen, within 360..560, and never more than the host has.
    const QWidget *host = m_sheet ? m_sheet->parentWidget() : nullptr;
    // The host's height comes first, then the primary screen's, and 844 when there is neither.
    const int screen = host ? host->height() : (QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height() : 844);
    // A height of 844 gives 464; 600 gives 330, raised to 360; 1200 gives 660, cut to 560. With a
    // host of only 300 the lower bound gives 360, and the next line brings it down to 300.
    const int wanted = std::clamp(int(screen * 0.55), 360, 560);
    setFixedHeight(std::max(0, std::min(wanted, screen)));
}

void ManagerInviteSheet::choose(const FriendCandidate &candidate)
{
    // Asked at the moment of the press, since the buttons can outlast the time in which a choice
    // still counts; a late press is dropped.
    if (m_viewModel->isOpen())
        m_select(candidate);
}

void ManagerInviteSheet::onScrolled()
{
    const QScrollBar *bar = m_scroll->verticalScrollBar();
    // With a maximum of 1000, a value of 720 leaves 280 and does nothing, while 721 leaves 279 and
    // loads. Without a next cursor there is no further page to ask for. One scroll can pass this
    // test many times, and each pass calls more().
    if (bar->maximum() - bar->value() < kInviteMoreThreshold && m_viewModel->state().nextCursor)
        fireAndForget(m_viewModel->more());
}

// Clears the list and draws it again from the state: a spinner alone while searching, otherwise an
// optional retry or hint, the rows, and at most one footer.
void ManagerInviteSheet::render()
{
    const MineStyle &mine = MineStyle::standard();
    const CreatorManagerStyle &style = CreatorManagerStyle::standard();
    // A copy, so the whole pass draws one consistent state.
    const ManagerInviteState state = m_viewModel->state();
    m_searchButton->setEnabled(!state.searching && !state.query.isEmpty());
    // takeAt hands over the layout item, which is deleted here, but deleting it does not delete
    // its widget. The closing stretch has no widget, hence the check.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (state.searching) {
        auto *spinner = new NuvoSpinner(mine.account.spinnerSize, mine.account.spinnerStroke, mine.brand);
        spinner->setObjectName(QStringLiteral("manager-invite-searching"));
        m_rows->addWidget(spinner, 0, Qt::AlignHCenter);
    } else {
        if (state.searchFailed) {
            // A failed search may still have results: the rows then stay below the retry button,
            // and its text says that only part of them failed.
            auto *retry = inviteTextButton(state.results.isEmpty() ? QStringLiteral("搜索失败，点击重试")
                                                             : QStringLiteral("部分结果加载失败，点击重试"),
                QStringLiteral("manager-invite-retry"));
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->search()); });
            m_rows->addWidget(retry, 0, Qt::AlignHCenter);
        } else if (state.results.isEmpty()) {
            // The searched flag separates a search that found nothing from a sheet where none has
            // been made yet.
            auto *hint = inviteLabel(state.searched ? QStringLiteral("未找到匹配的好友")
                                                  : QStringLiteral("输入好友昵称、完整 CoBo 号或手机号"),
                mine.account.caption.font, mine.muted, QStringLiteral("manager-invite-hint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setMinimumHeight(style.emptyHeight);
            m_rows->addWidget(hint);
        }
        for (const FriendCandidate &candidate : state.results) {
            auto *row = new QWidget;
            row->setObjectName(QStringLiteral("manager-invite-row-%1").arg(candidate.id));
            row->setMinimumHeight(style.tileHeight - 8);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(style.gap);
            line->addWidget(new InviteInitialAvatar(CreatorManagerDelegate::initialOf(candidate.nickname)));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *name = inviteLabel(candidate.nickname, style.titleFont, mine.ink);
            name->setWordWrap(false);
            texts->addWidget(name);
            const QString platformId = candidate.platformId();
            // A friend without a platform id gets a general caption, so the row keeps its two
            // lines.
            texts->addWidget(inviteLabel(platformId.isEmpty() ? QStringLiteral("CoBo 用户") : QStringLiteral("CoBo号 ") + platformId,
                style.subtitleFont, mine.muted));
            line->addLayout(texts, 1);
            auto *invite = new QPushButton(QStringLiteral("邀请"));
            invite->setObjectName(QStringLiteral("manager-invite-candidate-%1").arg(candidate.id));
            invite->setFont(style.actionFont);
            invite->setCursor(Qt::PointingHandCursor);
            invite->setFixedSize(style.actionButton);
            invite->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: %3px; background: transparent; }")
                                      .arg(nuvoCssColor(mine.brand), nuvoCssColor(mine.brand))
                                      .arg(style.actionButton.height() / 2));
            // The candidate is captured by value, as the loop's reference points into a local
            // state that is gone when render() returns.
            connect(invite, &QPushButton::clicked, this, [this, candidate] { choose(candidate); });
            line->addWidget(invite);
            m_rows->addWidget(row);
        }
        if (state.loadingMore) {
            m_rows->addWidget(new NuvoSpinner(mine.account.spinnerSize, mine.account.spinnerStroke, mine.brand), 0, Qt::AlignHCenter);
        } else if (state.moreFailed) {
            auto *retry = inviteTextButton(QStringLiteral("加载失败，点击重试"), QStringLiteral("manager-invite-more-retry"));
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->retryMore()); });
            // This button calls retryMore() for the next page only, whereas the one above the rows
            // repeats the search.
            m_rows->addWidget(retry, 0, Qt::AlignHCenter);
        } else if (!state.results.isEmpty() && !state.nextCursor && !state.searchFailed) {
            auto *end = inviteLabel(QStringLiteral("没有更多了"), mine.account.caption.font, mine.muted,
                QStringLiteral("manager-invite-end"));
            end->setAlignment(Qt::AlignCenter);
            end->setMinimumHeight(style.quotaHeight);
            m_rows->addWidget(end);
        }
    }
    // Keeps a short list at the top of the column; the next render() removes it with the rows.
    m_rows->addStretch(1);
}
