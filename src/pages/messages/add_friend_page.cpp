/*
 * Finds people to add as friends, either from a recommendation list or by keyword, and collects
 * the message for a friend request. The view model holds the state and the two list stores; its
 * state changes reach render(), a store's changes reach renderSection(), and a new search store
 * makes replaceSearchList() build a new list. Rows and their buttons are painted, so clicks are
 * caught by an event filter on the list viewports and matched to a button rectangle. An enabled
 * button goes to pressCandidate(), which can call back into askRequestMessage() for the dialog.
 * Coroutines here hold the page through a QPointer, because it may be destroyed while they wait.
 */
#include "pages/messages/add_friend_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_alert_dialog.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/common/painted_avatars.h"
#include "components/friends/friend_candidate_tile.h"
#include "components/friends/friend_candidate_tile_style.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "stores/paging/paged_list_model.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "utils/text.h"
#include "viewmodels/friends/add_friend_view_model.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Counted in QString units (UTF-16), so an emoji outside the basic plane uses up two of the 240.
constexpr int kAddFriendMessageMax = 240;
constexpr int kAddFriendMessageLines = 4;
constexpr int kAddFriendBandIconSize = 20;

// Draws at double resolution: for size 40 the pixmap has 80 by 80 pixels and a ratio of 2, so the
// painting below still works in 40 by 40 coordinates. The ratio has to be set before the painter
// starts.
QPixmap addFriendRoundAvatar(const QImage &picture, const QString &name, int size)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = s.name.font;
    font.setPixelSize(size / 2);
    PaintedAvatars::paint(&painter, QRect(0, 0, size, size), picture, FriendCandidateTile::initialOf(name),
        s.avatarGround, s.avatarInitial, font);
    return pixmap;
}

} // namespace

AddFriendPage::AddFriendPage(
    AddFriendViewModel *viewModel, std::shared_ptr<ImageLoader> images, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_images(std::move(images))
    , m_navigation(navigation)
    , m_recommendationTile(std::make_unique<FriendCandidateTile>())
    , m_searchTile(std::make_unique<FriendCandidateTile>())
{
    setObjectName(QStringLiteral("add_friend_page"));
    // The page becomes the QObject owner of the view model, so it must not be deleted elsewhere.
    // Raw pointers to it in the lambdas below rest on this.
    m_viewModel->setParent(this);
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    NuvoScreenFrameOptions frameOptions;
    frameOptions.title = QStringLiteral("添加好友");
    frameOptions.background = s.pageBackground;
    NuvoScreenFrame *screen = NuvoScreenFrame::on(this, std::move(frameOptions));
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *band = new QWidget(body);
    buildSearchBand(band);
    layout->addWidget(band);

    // Has to exist before buildSection(), which uses it as the parent of the section widgets.
    m_sections = new QStackedWidget(body);
    // Both sections are built before the first renderSection(), which writes to the error labels
    // and reload buttons of both, whichever is showing.
    m_recommendationSection = buildSection(QStringLiteral("推荐好友"), QStringLiteral("add_friend_recommendations"),
        &m_recommendationError, &m_recommendationReload);
    m_recommendationList = makeList(false);
    m_recommendationSection->layout()->addWidget(m_recommendationList);
    m_searchSection = buildSection(
        QStringLiteral("搜索结果"), QStringLiteral("add_friend_search_results"), &m_searchError, &m_searchReload);
    m_sections->addWidget(m_recommendationSection);
    m_sections->addWidget(m_searchSection);
    layout->addWidget(m_sections, 1);
    screen->setBody(body);
    // Both buttons call the same slot without naming a section; which one to reload is left to the
    // view model.
    for (QPushButton *reload : { m_recommendationReload, m_searchReload })
        connect(reload, &QPushButton::clicked, m_viewModel, &AddFriendViewModel::reloadSection);

    // The platform's refresh keys anywhere in the window, whichever widget has the focus.
    screen->setRefreshAction([viewModel = m_viewModel] { viewModel->refresh(); });
    screen->setRefreshShortcut(NuvoRefreshShortcut::standard(Qt::WindowShortcut));
    connect(m_viewModel, &AddFriendViewModel::searchStoreChanged, this, &AddFriendPage::replaceSearchList);
    // Called once by hand because the view model may already hold a search store, for instance
    // when the route brought a keyword, and the signal connected above reports later changes.
    replaceSearchList();
    m_viewModel->subscribe(this, [this](const AddFriendState &state) { render(state); });
    // Filling the field emits textChanged, which shows the clear button and calls
    // clearFieldError() on the model. The keyword is copied out first, so that call cannot change
    // the text being set.
    if (const std::optional<QString> keyword = m_viewModel->state().keyword)
        m_input->setText(*keyword);
    render(m_viewModel->state());
}

AddFriendPage::~AddFriendPage() = default;

void AddFriendPage::buildSearchBand(QWidget *band)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    const NuvoTheme theme = NuvoTheme::light();
    band->setObjectName(QStringLiteral("add_friend_search_band"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the band's object name; without the selector the background would also
    // apply to the field, buttons and label inside it.
    band->setStyleSheet(QStringLiteral("#add_friend_search_band { background: %1; }").arg(nuvoCssColor(s.band)));
    auto *column = new QVBoxLayout(band);
    column->setContentsMargins(s.bandPadding, s.bandPadding, s.bandPadding, s.bandPadding);
    column->setSpacing(s.lineGap * 2);
    auto *row = new QHBoxLayout;
    row->setSpacing(s.gap);
    auto *submit = new QToolButton(band);
    submit->setObjectName(QStringLiteral("add_friend_search_submit"));
    submit->setToolTip(QStringLiteral("搜索"));
    submit->setAccessibleName(QStringLiteral("搜索"));
    submit->setAutoRaise(true);
    submit->setIcon(NuvoIcons::icon(NuvoIconShape::Search, theme.colors().muted, kAddFriendBandIconSize));
    row->addWidget(submit);
    m_input = new QLineEdit(band);
    m_input->setObjectName(QStringLiteral("add_friend_search_input"));
    // QLineEdit applies the limit to setText() too, so a longer keyword from the route appears cut
    // off in the field.
    m_input->setMaxLength(AddFriendViewModel::kMaxKeywordLength);
    nuvoInputDecoration(QStringLiteral("输入CoBo号/手机号"), QStringLiteral("搜索")).applyTo(m_input);
    row->addWidget(m_input, 1);
    m_clear = new QToolButton(band);
    m_clear->setObjectName(QStringLiteral("add_friend_search_clear"));
    m_clear->setToolTip(QStringLiteral("清除"));
    m_clear->setAccessibleName(QStringLiteral("清除"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(NuvoIcons::icon(NuvoIconShape::Close, theme.colors().muted, kAddFriendBandIconSize));
    m_clear->hide();
    row->addWidget(m_clear);
    column->addLayout(row);
    m_fieldError = new NuvoLabel(band);
    m_fieldError->setObjectName(QStringLiteral("add_friend_search_error"));
    m_fieldError->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(theme.colors().error)));
    m_fieldError->setFont(s.secondLine.font);
    m_fieldError->hide();
    column->addWidget(m_fieldError);

    connect(submit, &QToolButton::clicked, this, &AddFriendPage::submit);
    connect(m_input, &QLineEdit::returnPressed, this, &AddFriendPage::submit);
    // textChanged also fires for changes made in code, so this covers the prefilled keyword and
    // the clear button as well as typing. An error message about the old text goes away at the
    // first edit.
    connect(m_input, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        m_viewModel->clearFieldError();
    });
    // Emptying the field hides this button and drops the field error through textChanged;
    // clearSearch() is a separate step because editing the text alone does not end a search.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_input->clear();
        m_viewModel->clearSearch();
    });
}

// Makes a caption and a hidden failure box, and hands back the box's label and button through the
// out parameters. The list is not made here: callers append it to the section's layout, below the
// failure box.
QWidget *AddFriendPage::buildSection(const QString &title, const QString &objectName, QLabel **error, QPushButton **reload)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    auto *section = new QWidget(m_sections);
    section->setObjectName(objectName);
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *caption = new NuvoLabel(title, section);
    caption->setObjectName(objectName + QStringLiteral("_title"));
    caption->setFont(s.sectionTitle.font);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.sectionTitle.color)));
    caption->setContentsMargins(s.sideInset, 0, s.sideInset, 0);
    caption->setFixedHeight(s.sectionTitleHeight);
    layout->addWidget(caption);
    auto *failure = new QWidget(section);
    failure->setObjectName(objectName + QStringLiteral("_error"));
    auto *failureLayout = new QVBoxLayout(failure);
    failureLayout->setContentsMargins(s.sideInset, s.padding, s.sideInset, s.padding);
    *error = new NuvoLabel(failure);
    (*error)->setFont(s.sectionText.font);
    (*error)->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.sectionText.color)));
    (*error)->setAlignment(Qt::AlignCenter);
    (*error)->setWordWrap(true);
    failureLayout->addWidget(*error);
    *reload = new QPushButton(QStringLiteral("重新加载"), failure);
    (*reload)->setObjectName(objectName + QStringLiteral("_reload"));
    NuvoTheme::setButtonKind(*reload, NuvoButtonKind::Text);
    failureLayout->addWidget(*reload, 0, Qt::AlignHCenter);
    failure->hide();
    layout->addWidget(failure);
    return section;
}

// Builds a list over one of the view model's stores. With search set, searchResults() must not be
// null, which replaceSearchList() checks before calling.
NuvoPagedListBase *AddFriendPage::makeList(bool search)
{
    NuvoPagedListOptions<FriendCandidate> options;
    options.store = search ? m_viewModel->searchResults() : m_viewModel->recommendations();
    FriendCandidateTile *tile = search ? m_searchTile.get() : m_recommendationTile.get();
    options.itemDelegate = tile;
    // The section has its own failure box, driven by renderSection(), so the list is told not to
    // show failures as well.
    options.showFailures = false;
    options.emptyLabel = search ? QStringLiteral("未找到该用户，请确认 CoBo 号或手机号") : QStringLiteral("暂时没有好友推荐");
    auto *list = new NuvoPagedList<FriendCandidate>(std::move(options));
    list->setObjectName(search ? QStringLiteral("add_friend_search_list") : QStringLiteral("add_friend_recommendation_list"));
    NuvoListView *view = list->listView();
    // The data callback is kept by the list's model, so it watches the view instead of trusting
    // that it is still there. Once the view is gone, names fall back to the plain nickname.
    const QPointer<NuvoListView> names(view);
    AddFriendViewModel *model = m_viewModel;
    list->model()->setItemData([names, model](const QVariant &value, int role) -> QVariant {
        // A value that is not a candidate gives null, and the row then answers with an empty
        // QVariant for each role.
        const FriendCandidate *candidate = pagedValue<FriendCandidate>(value);
        if (!candidate)
            return {};
        switch (role) {
        case FriendCandidateTile::NameRole: {
            UserDisplayNameArgs person;
            person.userId = candidate->id;
            const QString name = names ? UserDisplayNameContext::userName(names, candidate->nickname, person)
                                       : candidate->nickname;
            return FriendCandidateTile::nameOf(name);
        }
        case FriendCandidateTile::SecondLineRole:
            return FriendCandidateTile::secondLineOf(*candidate);
        case FriendCandidateTile::ButtonLabelRole:
            // Label and enabled state are asked from the view model at each call, not stored in
            // the row. That is why render() can refresh the buttons with a mere viewport update.
            return model->buttonOf(*candidate).label;
        case FriendCandidateTile::ButtonEnabledRole:
            return model->buttonOf(*candidate).enabled;
        default:
            return {};
        }
    });
    // Binds the tile to this view. A later search list reuses the same m_searchTile and rebinds it
    // to the new view.
    tile->setImageLoader(m_images.get(), view);
    // Mouse events of an item view arrive at its viewport, so a filter on the list itself would
    // not see the clicks.
    view->viewport()->installEventFilter(this);
    connect(&list->store(), &PagedStore::changed, this, &AddFriendPage::renderSection);
    return list;
}

// Swaps the search list when the view model's result store changes. With no store, after a search
// is cleared, m_searchList stays null, and the code that uses it has to allow for that.
void AddFriendPage::replaceSearchList()
{
    if (m_searchList) {
        m_searchList->hide();
        // Deletion waits for the event loop, because this can run while a handler of the old list
        // is still on the stack. Hiding it and clearing the pointer take effect at once, so no
        // later call reaches the old list.
        m_searchList->deleteLater();
        m_searchList = nullptr;
    }
    if (m_viewModel->searchResults()) {
        m_searchList = makeList(true);
        m_searchSection->layout()->addWidget(m_searchList);
    }
    renderSection();
}

NuvoPagedListBase *AddFriendPage::currentList() const
{
    // Decided by whether a result store exists, not by which page the stacked widget has in front.
    return m_viewModel->searchResults() ? m_searchList : m_recommendationList;
}

void AddFriendPage::submit()
{
    // Focus leaves the field only when search() returns true; after a refusal the cursor stays
    // where the text can be corrected.
    if (m_viewModel->search(m_input->text()))
        m_input->clearFocus();
}

void AddFriendPage::render(const AddFriendState &state)
{
    // The serial, not the text, decides whether a toast is new: the same message with serial 2
    // after serial 1 shows again, while further renders with serial 2 show nothing. The counter
    // starts at 0, so a state still at 0 shows no toast.
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        NuvoToast::show(this, state.toast);
    }
    m_fieldError->setText(state.fieldError);
    m_fieldError->setVisible(!state.fieldError.isEmpty());
    const NuvoTheme theme = NuvoTheme::light();
    QString field = nuvoInputDecoration(QStringLiteral("输入CoBo号/手机号"), QStringLiteral("搜索")).styleSheet();
    // Appended after the normal field rules, because among equally specific style rules the later
    // one wins.
    if (!state.fieldError.isEmpty())
        field += QStringLiteral("QLineEdit { border: 1px solid %1; }").arg(nuvoCssColor(theme.colors().error));
    // Setting a style sheet makes Qt restyle the widget, so an unchanged one is skipped; render()
    // runs for many changes that do not concern the field.
    if (m_input->styleSheet() != field)
        m_input->setStyleSheet(field);
    // Tests whether a keyword is present, not whether it has text.
    m_sections->setCurrentWidget(state.keyword ? m_searchSection : m_recommendationSection);
    // Busy marks and overrides change what the buttons say.
    for (NuvoPagedListBase *list : { m_recommendationList, m_searchList }) {
        // The search list is null while no search is in force. An update is enough here, as
        // painting asks the view model for the button texts again.
        if (list && list->listView())
            list->listView()->viewport()->update();
    }
}

void AddFriendPage::renderSection()
{
    const auto show = [](NuvoPagedListBase *list, QLabel *error, QPushButton *reload) {
        // A failure takes over the section only when there is nothing else to show. If a reload
        // fails with 20 rows already loaded, the rows stay and the failure box stays hidden.
        const bool failed = list && list->store().firstPageFailed() && list->store().count() == 0;
        error->parentWidget()->setVisible(failed);
        if (failed)
            error->setText(AddFriendViewModel::sectionErrorText(list->store().firstPageError()));
        // Disabled while the first page loads, so that the button cannot start a second load. With
        // no list it is left enabled.
        reload->setEnabled(!(list && list->store().firstPageLoading()));
        if (list)
            list->setVisible(!failed);
    };
    // Both sections are brought up to date, so the hidden one is already right when render()
    // switches to it.
    show(m_recommendationList, m_recommendationError, m_recommendationReload);
    show(m_searchList, m_searchError, m_searchReload);
}

bool AddFriendPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        for (NuvoPagedListBase *list : { m_recommendationList, m_searchList }) {
            if (list && list->listView() && watched == list->listView()->viewport()) {
                // The event position is relative to the viewport, which is also what indexAt() and
                // visualRect() work with, so no mapping is needed.
                onListClicked(list, static_cast<QMouseEvent *>(event)->position().toPoint());
                break;
            }
        }
    }
    // The release is watched, not consumed: the view still gets it for its own handling.
    return QWidget::eventFilter(watched, event);
}

void AddFriendPage::onListClicked(NuvoPagedListBase *list, const QPoint &at)
{
    const QModelIndex index = list->listView()->indexAt(at);
    const FriendCandidate *candidate = PagedListModel::itemOf<FriendCandidate>(index);
    // The button is paint, not a widget, so its rectangle is worked out again from the row's place
    // on screen. A click beside a row, or on the row outside its button, ends here.
    if (!candidate || !FriendCandidateTile::buttonRect(list->listView()->visualRect(index)).contains(at))
        return;
    // The same buttonOf() that supplies the painted state decides the click, so a button drawn as
    // disabled does nothing.
    if (!m_viewModel->buttonOf(*candidate).enabled)
        return;
    const QPointer<AddFriendPage> self(this);
    // pressCandidate() may ask for the message later, when the page is already gone. The answer is
    // then nullopt, the same as a cancelled dialog.
    fireAndForget(m_viewModel->pressCandidate(*candidate, [self](FriendCandidate asked) -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        co_return co_await self->askRequestMessage(std::move(asked));
    }));
}

// Takes the candidate by value because the coroutine suspends, and a reference into the list could
// be dead by the time it resumes.
QCoro::Task<std::optional<QString>> AddFriendPage::askRequestMessage(FriendCandidate candidate)
{
    const FriendCandidateTileStyle &s = FriendCandidateTileStyle::standard();
    UserDisplayNameArgs person;
    person.userId = candidate.id;
    const QString name = UserDisplayNameContext::userName(this, candidate.nickname, person);
    QImage picture;
    // Looks in the image cache and nowhere else, so the dialog does not wait for a download. On a
    // miss the picture stays null and is passed on together with the name, from which the initial
    // is taken.
    if (m_images && !candidate.avatarUrl.trimmed().isEmpty())
        picture = m_images->cached(candidate.avatarUrl.trimmed(), QSize(s.avatarSize, s.avatarSize) * 2);
    const QPointer<AddFriendPage> self(this);
    const QPointer<RouteNavigator> navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    // The modal guard gets this as a function to run, so the page is checked again at its start.
    // Name and picture are captured as copies and do not depend on the page.
    auto show = [self, name, picture]() -> QCoro::Task<std::optional<QString>> {
        if (!self)
            co_return std::nullopt;
        const FriendCandidateTileStyle &style = FriendCandidateTileStyle::standard();
        auto *dialog = new NuvoAlertDialog(self);
        dialog->setTitle(QStringLiteral("申请添加 ") + name);
        // Actions side by side: the request dialog shows no icon.
        dialog->setInlineActions(true);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(style.gap);
        auto *avatar = new NuvoLabel(content);
        avatar->setPixmap(addFriendRoundAvatar(picture, name, style.requestAvatarSize));
        avatar->setFixedSize(style.requestAvatarSize, style.requestAvatarSize);
        column->addWidget(avatar, 0, Qt::AlignHCenter);
        auto *label = new NuvoLabel(QStringLiteral("验证信息"), content);
        label->setFont(style.secondLine.font);
        column->addWidget(label);
        auto *field = new QPlainTextEdit(content);
        field->setObjectName(QStringLiteral("friend_request_message"));
        field->setPlainText(AddFriendViewModel::kDefaultRequestMessage);
        const QFontMetrics metrics(field->font());
        // Room for four lines plus padding above and below: with a line spacing of 17 and a
        // padding of 12 that is 17 * 4 + 24 = 92.
        field->setFixedHeight(metrics.lineSpacing() * kAddFriendMessageLines + 2 * style.padding);
        column->addWidget(field);
        auto *counter = new NuvoLabel(content);
        counter->setObjectName(QStringLiteral("friend_request_message_counter"));
        counter->setFont(style.secondLine.font);
        counter->setAlignment(Qt::AlignRight);
        column->addWidget(counter);
        const auto count = [field, counter] {
            QString text = field->toPlainText();
            // A paste that makes 250 characters is cut to 240. setPlainText() then emits
            // textChanged again, and that nested call finds 240, cuts nothing and ends the
            // recursion. The cursor is moved because setPlainText() puts it back at the start.
            if (text.size() > kAddFriendMessageMax) {
                text.truncate(kAddFriendMessageMax);
                field->setPlainText(text);
                field->moveCursor(QTextCursor::End);
            }
            counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kAddFriendMessageMax));
        };
        QObject::connect(field, &QPlainTextEdit::textChanged, counter, count);
        // The default text was set before the connection was made, so the counter needs this first
        // call.
        count();
        dialog->setContentWidget(content);
        dialog->addAction(QStringLiteral("取消"), NuvoAlertDialog::kCancelled);
        dialog->addAction(QStringLiteral("发送申请"), NuvoAlertDialog::kConfirmed);
        // Kept beside the field: the dialog's widgets may be gone once it closed.
        const auto typed = std::make_shared<QString>(field->toPlainText());
        // Connected after the counter's handler, so the copy taken here already has the length
        // limit applied.
        QObject::connect(field, &QPlainTextEdit::textChanged, dialog, [typed, field] { *typed = field->toPlainText(); });
        // Closing the dialog without a choice gives an empty optional, which differs from
        // kConfirmed and so counts as a cancel.
        const std::optional<int> choice = co_await dialog->choose();
        if (choice != NuvoAlertDialog::kConfirmed)
            co_return std::nullopt;
        // A blank message still counts as confirmed: the result is an empty string inside the
        // optional, not nullopt.
        co_return Text::trim(*typed);
    };
    auto shown = GuardedNavigation::runGuardedModal(navigator, std::move(show));
    // Two layers: the outer optional is empty when the guard did not run the dialog, the inner one
    // when the user cancelled. Callers see nullopt for both.
    const std::optional<std::optional<QString>> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return *result;
}

void AddFriendPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    QPointer<PageNavigation> navigation(router.pageNavigation());
    // The page builder keeps this bare pointer, so the container must outlive the router's
    // registration.
    ProviderContainer *providers = &container;
    router.registerPage(kLocation, [navigation, providers](const RouteState &state) -> QWidget * {
        // Made without a parent; the page's constructor adopts it. A route without the keyword
        // query passes an empty optional.
        auto *viewModel = new AddFriendViewModel(*providers, state.queryValue(QStringLiteral("keyword")));
        return new AddFriendPage(viewModel, providers->read(imageLoaderProvider), navigation);
    });
}
