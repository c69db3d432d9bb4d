/*
 * Searches one conversation's messages by keyword or by kind, over history that is loaded step by
 * step. The controller holds the messages, the filter and the loading state; the typed text lives
 * only in the search field and is passed along when needed. render() updates the controls from
 * both and ends in renderResults(), which picks a notice, the picture view or the list. Scrolling
 * near the end, the footer button and the retry button all call the controller's load(). When the
 * controller is no longer current, a plain message replaces the whole page.
 */
#include "pages/messages/recent_message_search_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/async_body_notice.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/legal/legal_page_stack.h"
#include "components/messages/message_timeline_images.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "managers/qn_current_user_controller.h"
#include "managers/qn_user_providers.h"
#include "pages/messages/recent_message_search_page_delegate.h"
#include "pages/messages/recent_message_search_page_images.h"
#include "pages/messages/recent_message_search_page_results.h"
#include "pages/messages/recent_message_search_page_style.h"
#include "platform/images/image_loader.h"
#include "providers/notifier_provider.h"
#include "providers/provider_container.h"
#include "stores/messages/user_display_names.h"
#include "utils/text.h"
#include "viewmodels/messages/recent_message_search_page_controller.h"
#include "viewmodels/messages/recent_message_search_page_text.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Distance in scroll bar units, which are pixels here, from the end of the results at which
// loadNearEnd() asks for more.
constexpr int kSearchLoadMoreDistance = 100;

QLabel *searchPageLabel(const QString &text, const NuvoTextStyle &style, const QString &name)
{
    auto *label = new NuvoLabel(text);
    label->setObjectName(name);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.color)));
    // Plain text is needed because the caption repeats what the user typed; a typed tag has to
    // appear as typed and not be read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

// Builds all widgets, connects the state, draws it once and then starts the first load. The
// container is kept by reference and must outlive the page.
RecentMessageSearchPage::RecentMessageSearchPage(
    ProviderContainer &container, RecentMessageSearchPageController *controller, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_controller(controller)
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    setObjectName(QStringLiteral("recent-message-search"));
    // The page owns the controller from here on, so callers must not delete it.
    m_controller->setParent(this);

    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("查找聊天记录");
    frameOptions.background = style.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    // Shown over the page that opened it, not by the router: going back closes it.
    screen->setBackAction([this] {
        // Hiding takes the page off the screen at once. The deletion waits for the event loop,
        // because this action may run inside a signal of one of the page's own child widgets.
        hide();
        deleteLater();
    });
    m_appBar = screen->appBar();
    m_page = new QStackedWidget;
    // The body is added first, which makes it the current widget of the stack until render()
    // switches to the message.
    m_page->addWidget(buildBody());
    m_notCurrent = searchPageLabel(QStringLiteral("登录状态已变化，请返回"), style.note, QStringLiteral("recent-search-not-current"));
    m_notCurrent->setAlignment(Qt::AlignCenter);
    m_page->addWidget(m_notCurrent);
    screen->setBody(m_page);

    connect(m_controller, &StateHolderBase::stateChanged, this, &RecentMessageSearchPage::render);
    // Names and avatars are copied into the rows when they are built, so a change of the user or
    // of the display names has to rebuild them. The controls above the results do not depend on
    // either.
    m_container.listen(this, qnCurrentUserProvider, [this](const auto &) { renderResults(); });
    m_container.listen(this, userDisplayNamesProvider, [this](const auto &) { renderResults(); });
    // Draws the initial state before load() changes it, so the controls never show their unset
    // defaults.
    render();
    fireAndForget(m_controller->load());
}

RecentMessageSearchPage::~RecentMessageSearchPage() = default;

// Builds the column of search row, filter chips, caption, progress bar, results and footer, and
// fills the widget members that render() uses. It therefore has to run before the first render().
QWidget *RecentMessageSearchPage::buildBody()
{
    const RecentMessageSearchPageStyle &style = RecentMessageSearchPageStyle::standard();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, style.gap, 0, 0);
    column->setSpacing(style.gap);

    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("recent-search-field"));
    nuvoInputDecoration(QStringLiteral("搜索聊天记录"), QStringLiteral("搜索聊天记录"), true).applyTo(m_search);
    searchRow->addWidget(m_search, 1);
    m_clear = new QToolButton(body);
    m_clear->setObjectName(QStringLiteral("recent-search-clear"));
    m_clear->setText(QStringLiteral("清空"));
    m_clear->setToolTip(QStringLiteral("清空"));
    m_clear->setAutoRaise(true);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    // Results follow every keystroke; the search action has nothing more to do.
    connect(m_search, &QLineEdit::textChanged, this, &RecentMessageSearchPage::render);
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);

    auto *chips = new QHBoxLayout;
    chips->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    chips->setSpacing(style.gap);
    // The order matters: render() checks the chip whose index equals the numeric value of the
    // current filter. A new filter needs its chip at the position of its enumerator.
    const QList<QPair<QString, RecentMessageSearchFilter>> filters {
        { QStringLiteral("全部"), RecentMessageSearchFilter::all },
        { QStringLiteral("图片"), RecentMessageSearchFilter::image },
        { QStringLiteral("文件"), RecentMessageSearchFilter::file },
    };
    for (const auto &[label, filter] : filters) {
        auto *chip = new QPushButton(label, body);
        chip->setObjectName(QStringLiteral("recent-search-filter"));
        chip->setCheckable(true);
        chip->setMinimumHeight(style.chipHeight);
        // An unchecked chip has the surface colour as its background; a checked one has the accent
        // colour with text in the surface colour.
        chip->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: %1px; padding: 0 14px; background: %2; }"
                                           "QPushButton:checked { background: %3; color: %4; }")
                                .arg(style.chipRadius)
                                .arg(nuvoCssColor(style.surface), nuvoCssColor(style.accent), nuvoCssColor(style.surface)));
        // A plain copy, because lambdas cannot capture structured bindings before C++20. The text
        // is read from the field only when the chip is clicked.
        const RecentMessageSearchFilter chosen = filter;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { m_controller->selectFilter(chosen, m_search->text()); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);

    m_caption = searchPageLabel(QString(), style.caption, QStringLiteral("recent-search-caption"));
    m_caption->setContentsMargins(style.pageInset, 0, style.pageInset, 0);
    column->addWidget(m_caption);
    m_progress = new QProgressBar(body);
    m_progress->setObjectName(QStringLiteral("recent-search-progress"));
    // A range from 0 to 0 makes Qt show a busy bar without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(style.progressHeight);
    column->addWidget(m_progress);

    m_body = new AsyncBody(AsyncBody::Options {}, body);
    m_body->messageView()->actionButton()->setObjectName(QStringLiteral("recent-search-retry"));
    connect(m_body, &AsyncBody::retryRequested, this, [this] { fireAndForget(m_controller->load()); });
    // Holds the list and the picture view as one content widget of the body, so loadNearEnd() can
    // tell results from notices with a single comparison.
    m_area = new QStackedWidget;

    m_results = new RecentMessageSearchPageResults(this);
    m_delegate = new RecentMessageSearchPageDelegate(this);
    m_avatars = new MessageTimelineImages(this);
    m_delegate->setImages(m_avatars);
    m_list = new QListView;
    m_list->setObjectName(QStringLiteral("recent-search-results"));
    m_list->setModel(m_results);
    m_list->setItemDelegate(m_delegate);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The view measures one row and uses its size for all, which keeps long results cheap but
    // requires the delegate to give every row the same height.
    m_list->setUniformItemSizes(true);
    // Avatars load later than their rows are painted, so each arrival repaints the viewport.
    connect(m_avatars, &MessageTimelineImages::pictureReady, m_list->viewport(), qOverload<>(&QWidget::update));
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecentMessageSearchPage::loadNearEnd);
    m_area->addWidget(m_list);

    m_imageScroll = new QScrollArea;
    m_imageScroll->setWidgetResizable(true);
    m_imageScroll->setFrameShape(QFrame::NoFrame);
    m_images = new RecentMessageSearchPageImages;
    m_imageScroll->setWidget(m_images);
    connect(m_imageScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, &RecentMessageSearchPage::loadNearEnd);
    m_area->addWidget(m_imageScroll);
    m_body->showContent(m_area);
    m_body->showNotice(QString());
    column->addWidget(m_body, 1);

    auto *footer = new QHBoxLayout;
    footer->setContentsMargins(style.pageInset, 0, style.pageInset, style.gap);
    m_footerButton = new QPushButton(body);
    m_footerButton->setObjectName(QStringLiteral("recent-search-more"));
    NuvoTheme::setButtonKind(m_footerButton, NuvoButtonKind::Text);
    connect(m_footerButton, &QPushButton::clicked, this, [this] { fireAndForget(m_controller->load()); });
    footer->addWidget(m_footerButton, 1);
    m_footerLabel = searchPageLabel(QStringLiteral("没有更多可读取的记录"), style.note, QStringLiteral("recent-search-end"));
    m_footerLabel->setAlignment(Qt::AlignCenter);
    footer->addWidget(m_footerLabel, 1);
    column->addLayout(footer);
    return body;
}

// Finds the label by its object name inside the message view; the result is null if no child has
// that name.
QLabel *RecentMessageSearchPage::stateLabel() const
{
    return m_body->messageView()->findChild<QLabel *>(QStringLiteral("async-body-text"));
}

QPushButton *RecentMessageSearchPage::retryButton() const
{
    return m_body->messageView()->actionButton();
}

// Loads the next part when the visible results are scrolled close to their end. A failure stops
// this automatic loading, so that scrolling does not repeat a failing request; the footer button
// is then the way to retry.
void RecentMessageSearchPage::loadNearEnd()
{
    const RecentMessageSearchState &state = m_controller->state();
    if (state.failed() || state.loading || !state.hasMore)
        return;
    // Under a notice, spinner or error the results are hidden, and movements of their scroll bars
    // must not load anything.
    if (m_body->currentView() != m_area)
        return;
    QScrollBar *bar = m_area->currentWidget() == m_imageScroll ? m_imageScroll->verticalScrollBar() : m_list->verticalScrollBar();
    // With a maximum of 900, a value of 800 leaves 100 and does nothing, while 801 leaves 99 and
    // loads. A maximum of 0 means that the results fit without scrolling, where the footer button
    // has to be used.
    if (bar->maximum() > 0 && bar->maximum() - bar->value() < kSearchLoadMoreDistance)
        fireAndForget(m_controller->load());
}

// Runs on each state change and each edit of the search text, and sets every control anew from the
// state and the field.
void RecentMessageSearchPage::render()
{
    // Nothing switches the stack back to the body, so once this message is shown it stays until
    // the page is closed.
    if (!m_controller->isCurrent()) {
        m_page->setCurrentWidget(m_notCurrent);
        return;
    }
    const RecentMessageSearchState &state = m_controller->state();
    const bool images = state.filter == RecentMessageSearchFilter::image;
    const QString typed = Text::trim(m_search->text());
    m_search->setEnabled(!images);
    m_search->setPlaceholderText(images ? QStringLiteral("按时间浏览图片") : QStringLiteral("搜索聊天记录"));
    // Uses the untrimmed text, unlike the caption: a field with only spaces can still be cleared
    // but gets no caption.
    m_clear->setVisible(!m_search->text().isEmpty());
    // setChecked() does not emit clicked(), so updating the chips does not call selectFilter()
    // again.
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips.at(i)->setChecked(int(i) == int(state.filter));
    m_caption->setVisible(!typed.isEmpty() && !images);
    m_caption->setText(QStringLiteral("以下是含有 “") + typed + QStringLiteral("” 的聊天记录"));
    m_progress->setVisible(state.loading);
    // Button and label share the footer and exclude each other: one offers more history, the other
    // marks its end.
    m_footerButton->setVisible(state.hasMore);
    m_footerLabel->setVisible(!state.hasMore);
    m_footerButton->setEnabled(!state.loading);
    // Loading is tested before failure, so a retry in progress does not read as failed.
    m_footerButton->setText(state.loading ? QStringLiteral("正在加载…")
            : state.failed()               ? QStringLiteral("加载失败，重试")
                                           : QStringLiteral("加载更早的记录"));
    renderResults();
}

// Chooses what the body shows. Spinner and error appear only while no message is loaded; after
// that a failed load leaves the results in place and only the footer reports it.
void RecentMessageSearchPage::renderResults()
{
    // Asked again on each call until a loader is found, because present() creates the page without
    // a parent and the constructor already renders before the page is placed anywhere.
    if (!m_avatars->loader())
        m_avatars->setLoader(ImageLoaderScope::loaderFor(this));
    const RecentMessageSearchState &state = m_controller->state();
    const QString keyword = RecentMessageSearchText::keyword(m_search->text());
    const QList<ImMessage> found = m_controller->results(m_search->text());
    if (state.loading && state.messages.isEmpty()) {
        m_body->showLoading();
        return;
    }
    if (state.failed() && state.messages.isEmpty()) {
        m_body->showError(QStringLiteral("聊天记录加载失败"));
        return;
    }
    // Only the filter for everything needs a keyword; pictures and files can be browsed without
    // one.
    if (keyword.isEmpty() && state.filter == RecentMessageSearchFilter::all) {
        m_body->showNotice(QStringLiteral("输入关键词查找聊天记录"));
        return;
    }
    // No match is final only when the history has ended. While more can be loaded, the notice says
    // so instead.
    if (found.isEmpty()) {
        m_body->showNotice(
            state.hasMore ? QStringLiteral("已加载记录中暂无匹配，可继续加载") : QStringLiteral("未找到相关聊天记录"));
        return;
    }
    m_body->showContent(m_area);
    if (state.filter == RecentMessageSearchFilter::image) {
        RecentMessageSearchPageController *controller = m_controller;
        // The picture view gets a callback next to the messages, so it can put the question to the
        // controller for a single message.
        m_images->setContent(found, controller->isCurrent(), [controller](const ImMessage &message) {
            return controller->guardAllows(message);
        });
        m_area->setCurrentWidget(m_imageScroll);
        return;
    }
    const std::optional<QNUser> me = m_container.read(qnCurrentUserProvider);
    const UserDisplayNames names = m_container.read(userDisplayNamesProvider);
    // Taken once, so the times of all rows are worked out against the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    QList<RecentMessageSearchRow> rows;
    for (const ImMessage &message : found) {
        RecentMessageSearchRow row;
        row.messageId = message.id;
        QString name;
        // The signed-in user's own profile is used only if it belongs to the user the controller
        // works for. If the ids differ, or no user is known, the row falls back to the sender data
        // in the message.
        if (message.isMine && me && m_controller->currentUserId() == me->id) {
            name = me->nickname.value_or(QString());
            row.avatarUrl = me->avatarUrl.value_or(QString());
        } else {
            UserDisplayNameArgs person;
            person.imUserId = message.senderId;
            name = names.resolve(message.senderName.value_or(QString()), person);
            row.avatarUrl = message.senderAvatarUrl.value_or(QString());
        }
        name = Text::trim(name);
        // Tested after trimming, so a nickname made of spaces also gets the general name.
        row.name = name.isEmpty() ? QStringLiteral("群成员") : name;
        row.time = RecentMessageSearchText::time(message.sentAt, now);
        row.preview = RecentMessageSearchText::preview(message);
        // Matches are looked up in the preview, since that is the text the row shows; positions
        // from the full message would not fit it.
        row.matches = RecentMessageSearchText::matches(row.preview, keyword);
        rows.append(row);
    }
    // The rows are replaced before the list is brought to the front, so it does not appear with
    // the previous results.
    m_results->setRows(std::move(rows));
    m_area->setCurrentWidget(m_list);
}

// Creates the page for one conversation and waits for the task that shows it. The controller needs
// no cleanup here, as the page's constructor takes it over.
QCoro::Task<void> RecentMessageSearchPage::present(QWidget *context, ProviderContainer &container, ImConversationKey conversationKey)
{
    auto *page = new RecentMessageSearchPage(
        container, new RecentMessageSearchPageController(container, std::move(conversationKey)));
    auto showing = LegalPageStack::present(context, page);
    co_await std::move(showing);
}
