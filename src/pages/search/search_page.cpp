/*
 * Shows the search entry page: a field, the popular keywords as chips and the search history as
 * rows. The view model's AsyncValue drives render(), which chooses between content, error and
 * loading, while renderContent() rebuilds chips and rows from the state. The field, the chips and
 * the rows all start a search through submit(), which runs submitOnce() under a shared guard. That
 * step passes the keyword to the view model first and then pushes the results page.
 */
#include "pages/search/search_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_flow_row.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_toast.h"
#include "components/search/search_field.h"
#include "components/search/search_style.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/search/search_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The text label takes all spare width, which pushes an optional trailing widget to the right
// edge. The row's layout adopts that widget.
QWidget *sectionTitle(const QString &text, NuvoIconShape shape, QWidget *trailing = nullptr)
{
    const SearchStyle &s = SearchStyle::standard();
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *icon = new NuvoLabel;
    icon->setPixmap(NuvoIcons::icon(shape, s.accent, s.iconSize).pixmap(s.iconSize, s.iconSize));
    layout->addWidget(icon);
    auto *label = new NuvoLabel(text);
    label->setFont(s.sectionTitle.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.sectionTitle.color)));
    layout->addWidget(label, 1);
    if (trailing)
        layout->addWidget(trailing);
    return row;
}

QLabel *mutedLine(const QString &text, const QString &name)
{
    const SearchStyle &s = SearchStyle::standard();
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setFont(s.meta.font);
    label->setStyleSheet(QStringLiteral("color: %1; padding: 8px 0;").arg(nuvoCssColor(s.muted)));
    return label;
}

// One history entry: tapping it searches again, its close button removes it.
class SearchHistoryRow final : public QWidget {
public:
    // The two callbacks end up in different places: open is kept for the row's mouse handler,
    // while remove moves into the close button's connection.
    SearchHistoryRow(const QString &keyword, std::function<void()> open, std::function<void()> remove)
        : m_open(std::move(open))
    {
        const SearchStyle &s = SearchStyle::standard();
        setObjectName(QStringLiteral("search-history-row"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(s.historyRowHeight);
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        auto *icon = new NuvoLabel;
        icon->setPixmap(NuvoIcons::icon(NuvoIconShape::Hourglass, s.muted, s.iconSize).pixmap(s.iconSize, s.iconSize));
        layout->addWidget(icon);
        auto *label = new NuvoElidedLabel;
        label->setFullText(keyword);
        label->setObjectName(QStringLiteral("search-history-text"));
        label->setFont(s.row.font);
        layout->addWidget(label, 1);
        auto *close = new QToolButton;
        close->setObjectName(QStringLiteral("search-history-remove"));
        close->setToolTip(QStringLiteral("删除"));
        close->setAutoRaise(true);
        close->setIcon(NuvoIcons::icon(NuvoIconShape::Close, s.muted, 16));
        QObject::connect(close, &QToolButton::clicked, this, [remove = std::move(remove)] { remove(); });
        layout->addWidget(close);
    }

protected:
    // Acts on release inside the row, so dragging off before letting go cancels the tap. A click
    // on the close button is consumed by the button and does not open the entry as well.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_open();
        QWidget::mouseReleaseEvent(event);
    }

private:
    std::function<void()> m_open;
};

} // namespace

SearchPage::SearchPage(std::shared_ptr<SearchViewModel> viewModel, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(navigation)
    , m_viewModel(std::move(viewModel))
{
    const SearchStyle &s = SearchStyle::standard();
    setObjectName(QStringLiteral("search-page"));

    auto *header = new QWidget;
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(s.pageInset, 10, 8, 10);
    m_field = new SearchField(QStringLiteral("搜索UP主、内容、社区"), header);
    headerLayout->addWidget(m_field, 1);
    auto *cancel = new QPushButton(QStringLiteral("取消"));
    cancel->setObjectName(QStringLiteral("search-cancel"));
    NuvoTheme::setButtonKind(cancel, NuvoButtonKind::Text);
    headerLayout->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        // pop() answers false when there is nothing to go back to; the home tab is then opened so
        // that cancel still leads somewhere.
        if (m_navigation && !m_navigation->pop())
            m_navigation->go(QStringLiteral("/home"));
    });
    connect(m_field, &SearchField::edited, this, [this](const QString &text) { m_viewModel->updateQuery(text); });
    connect(m_field, &SearchField::submitted, this, [this](const QString &text) { fireAndForget(submit(text)); });

    NuvoScreenFrame *frame = NuvoScreenFrame::on(this, NuvoScreenFrameOptions::underTopBar(header, s.surface));
    AsyncBody::Options bodyOptions;
    bodyOptions.filledRetry = true;
    m_body = frame->asyncBody(bodyOptions);
    m_body->messageView()->setObjectName(QStringLiteral("search-error"));
    m_body->messageView()->actionButton()->setObjectName(QStringLiteral("search-retry"));
    // Runs the view model's build() again; its progress and result come back through the
    // subscription.
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_viewModel->build()); });

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("search-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_content = new QWidget;
    auto *content = new QVBoxLayout(m_content);
    content->setContentsMargins(s.pageInset, 8, s.pageInset, s.pageInset);
    content->setSpacing(12);
    content->addWidget(sectionTitle(QStringLiteral("热门搜索"), NuvoIconShape::Search));
    m_noHot = mutedLine(QStringLiteral("暂无热门搜索"), QStringLiteral("search-no-hot"));
    content->addWidget(m_noHot);
    m_hot = new NuvoFlowRow(s.chipGap);
    m_hot->setObjectName(QStringLiteral("search-hot-keywords"));
    content->addWidget(m_hot);
    // The layout already puts 12 pixels between neighbours, so only the remainder is added. A
    // section gap of 20, for example, would add 8 here.
    content->addSpacing(s.sectionGap - 12);
    m_clear = new QToolButton;
    m_clear->setObjectName(QStringLiteral("search-clear-history"));
    m_clear->setToolTip(QStringLiteral("清空历史"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::Trash, s.muted, s.iconSize));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // Exceptions must not escape from a slot into Qt's event loop, so a failed clear ends as a
        // toast.
        try {
            m_viewModel->clearHistory();
        } catch (...) {
            NuvoToast::show(this, kFailedText, NuvoToastType::Error);
        }
    });
    content->addWidget(sectionTitle(QStringLiteral("历史记录"), NuvoIconShape::Hourglass, m_clear));
    // A layout of its own, so that renderContent() can empty and refill the history without
    // touching the sections around it.
    m_historyRows = new QVBoxLayout;
    m_historyRows->setSpacing(0);
    content->addLayout(m_historyRows);
    content->addStretch(1);
    scroll->setWidget(m_content);
    NuvoScreenFrame::showBackgroundThrough(scroll);
    // The scroll area is installed once and then covered by the loading view; later states change
    // only the status and the widgets inside.
    m_body->showContent(scroll);
    m_body->showLoading();

    // Subscribed last, because render() uses widgets created above.
    m_viewModel->subscribe(this, [this](const AsyncValue<SearchViewState> &state) { render(state); });
}

SearchPage::~SearchPage() = default;

void SearchPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is taken on the first showing only, so coming back from the results page does not pull
    // the cursor into the field again.
    if (m_focused)
        return;
    m_focused = true;
    QPointer<SearchPage> self(this);
    // Waits for the next turn of the event loop, so the focus is set after the show event has been
    // handled.
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->m_field->lineEdit()->setFocus();
    });
}

void SearchPage::render(const AsyncValue<SearchViewState> &state)
{
    // A value wins over everything: if a reload or an error still carries one, the content stays
    // on screen. An error is shown only when nothing is loading, so a retry without a value
    // returns to the loading view.
    if (const std::optional<SearchViewState> &value = state.maybeValue()) {
        renderContent(*value);
        m_body->setStatus(AsyncBody::Status::data);
    } else if (state.hasError() && !state.isLoading()) {
        m_body->showError(QStringLiteral("热门搜索加载失败"));
    } else {
        m_body->showLoading();
    }
}

void SearchPage::renderContent(const SearchViewState &state)
{
    const SearchStyle &s = SearchStyle::standard();
    // Exactly one of the two is visible: the placeholder line or the chips.
    m_noHot->setVisible(state.hotKeywords.isEmpty());
    m_hot->setVisible(!state.hotKeywords.isEmpty());
    QList<QWidget *> chips;
    for (const QString &keyword : state.hotKeywords) {
        auto *chip = new QPushButton;
        chip->setObjectName(QStringLiteral("search-hot-chip"));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFixedHeight(s.chipHeight);
        chip->setFont(s.chip.font);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
                                           " padding: 0 14px; }")
                                .arg(nuvoCssColor(s.chipBackground), nuvoCssColor(s.chip.color))
                                .arg(s.chipHeight / 2));
        // One line, never wider than the row.
        const int room = std::max(60, m_content->width() - 2 * s.pageInset - 28);
        // The room is the content width less both page insets and the chip's two 14 pixel
        // paddings. With a width of 360 and an inset of 16 that is 360 - 32 - 28 = 300. The floor
        // of 60 keeps some text visible while the content is still narrow. The tooltip carries the
        // whole keyword.
        chip->setText(chip->fontMetrics().elidedText(keyword, Qt::ElideRight, room));
        chip->setToolTip(nuvoPlainToolTip(keyword));
        // Captures the full keyword, so a shortened chip still searches for the complete text.
        connect(chip, &QPushButton::clicked, this, [this, keyword] { fireAndForget(submit(keyword)); });
        chips.append(chip);
    }
    m_hot->setItems(chips);
    m_clear->setEnabled(!state.history.isEmpty());
    // Empties the layout before refilling it. Widgets go through deleteLater() because this can
    // run inside a row's own click, when removing an entry changes the state; deleting at once
    // would destroy the button whose signal is still being delivered. takeAt() hands the layout
    // item to the caller, so it is deleted separately.
    while (QLayoutItem *item = m_historyRows->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    if (state.history.isEmpty()) {
        // The placeholder goes into the same layout as the rows, so the next rebuild clears it in
        // the same way.
        m_historyRows->addWidget(mutedLine(QStringLiteral("暂无搜索历史"), QStringLiteral("search-no-history")));
        return;
    }
    // The rows keep these callbacks, so each checks that the page still exists and holds its own
    // copy of the entry.
    const QPointer<SearchPage> self(this);
    for (const QString &entry : state.history) {
        m_historyRows->addWidget(new SearchHistoryRow(
            entry, [self, entry] {
                if (self)
                    fireAndForget(self->submit(entry));
            },
            [self, entry] {
                if (!self)
                    return;
                try {
                    self->m_viewModel->removeHistory(entry);
                } catch (...) {
                    NuvoToast::show(self, kFailedText, NuvoToastType::Error);
                }
            }));
    }
}

// The common entry point for typed text, chips and history rows, all passing through the same
// m_guard. The text is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> SearchPage::submit(QString text)
{
    const QPointer<SearchPage> self(this);
    auto running = m_guard.run([self, text]() -> QCoro::Task<void> {
        if (self)
            co_await self->submitOnce(text);
    });
    (void)co_await std::move(running);
}

QCoro::Task<void> SearchPage::submitOnce(QString text)
{
    // Surrounding blanks are dropped, so "  cat " searches for "cat", and input made only of
    // blanks ends here without touching the view model or the history.
    const QString keyword = text.trimmed();
    if (keyword.isEmpty())
        co_return;
    const QPointer<SearchPage> self(this);
    // Puts the final keyword in the field, which matters for chips and history rows, where the
    // user typed nothing.
    m_field->setText(keyword);
    try {
        (void)m_viewModel->submit(keyword);
        // Releases the field before the results page is pushed on top.
        m_field->lineEdit()->clearFocus();
        auto pushing = GuardedNavigation::pushGuarded(
            m_navigation ? m_navigation->navigatorOf(this) : nullptr, AppRoutes::searchResultsPath(keyword, std::nullopt));
        (void)co_await std::move(pushing);
    } catch (...) {
        // The push is awaited, and the page may be destroyed meanwhile, so the toast is shown only
        // if it still exists.
        if (self)
            NuvoToast::show(self, kFailedText, NuvoToastType::Error);
    }
}

void SearchPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/search"),
        [navigation, providers](const RouteState &) -> QWidget * {
            // The view model comes from its provider as a shared pointer, so the page is a
            // co-owner rather than the sole owner. The provider is read when the route is opened,
            // not when it is registered.
            return new SearchPage(providers->read(searchViewModelProvider.notifier()), navigation);
        });
}
