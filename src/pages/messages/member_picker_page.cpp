/*
 * Shows a list of group members to pick from, with a MemberPickerHolder supplying the texts,
 * candidates, selection and readiness, so one widget serves both the member picker and the owner
 * selection routes registered here. The constructor builds the frame and content, subscribes to
 * the holder, then calls rebuildList, which makes a list over the holder's current store and ends
 * in render. Clicks go to the holder, whose change callback runs render to copy its state back to
 * the widgets. Typing fills m_hidden through narrowRows, and the row roles and headings read that
 * set.
 */
#include "pages/messages/member_picker_page.h"

#include "async/fire_and_forget.h"
#include "components/common/async_body.h"
#include "components/common/image_loader_scope.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_list_view.h"
#include "components/common/nuvo_paged_list.h"
#include "components/common/nuvo_screen_frame.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_friend_search_box.h"
#include "components/messages/group_invitee_picker_style.h"
#include "components/messages/managed_group_member_delegate.h"
#include "constants/theme/nuvo_css.h"
#include "models/chat/chat_group_member.h"
#include "providers/provider_container.h"
#include "routes/app_router.h"
#include "stores/messages/user_display_name_context.h"
#include "constants/routes/app_routes.h"
#include "constants/routes/route_state.h"
#include "stores/paging/paged_items.h"
#include "stores/paging/paged_list_model.h"
#include "stores/paging/paged_store.h"
#include "utils/clock.h"
#include "utils/page_navigation.h"
#include "viewmodels/messages/group_owner_selection_view_model.h"
#include "viewmodels/messages/managed_group_member_picker_view_model.h"
#include "viewmodels/messages/member_picker_holder.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

namespace {

// The confirm action's text for this many picked ("%1"); a label without the count stands as it is.
QString memberPickerConfirmText(const MemberPickerTexts &texts, qsizetype picked)
{
    // QString::arg warns when the text has no place marker, so it is called just for labels that
    // have one. With 3 picked, "完成(%1)" becomes "完成(3)".
    return texts.confirmLabel.contains(QStringLiteral("%1")) ? texts.confirmLabel.arg(picked) : texts.confirmLabel;
}

QColor memberPickerToneColor(MemberPickerTexts::Tone tone)
{
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    switch (tone) {
    case MemberPickerTexts::Tone::warning:
        return style.warningText;
    case MemberPickerTexts::Tone::error:
        return style.errorText;
    case MemberPickerTexts::Tone::note:
        // Leaves the switch for the shared return below, which also gives a tone outside the enum
        // the plain note colour.
        break;
    }
    return style.note.color;
}

void showMemberPickerLine(QLabel *line, const QString &text, MemberPickerTexts::Tone tone)
{
    line->setText(text);
    // A hidden label takes no room in the column, so an empty text leaves no gap between its
    // neighbours.
    line->setVisible(!text.isEmpty());
    line->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(memberPickerToneColor(tone))));
}

// Takes the presses on a letter heading, which does not belong to the candidate it stands above: only the row
// below it ticks.
class MemberPickerHeadingGuard final : public QObject {
public:
    MemberPickerHeadingGuard(QAbstractItemView *view, QObject *parent)
        : QObject(parent)
        , m_view(view)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // These three types arrive as QMouseEvent, which is what makes the cast below valid;
        // anything else passes through untouched. The release and the double click are covered
        // too, so no half of a click on a heading reaches the view.
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
            && type != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        // The filter sits on the viewport, so the position is already in the coordinates that
        // indexAt and visualRect use.
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_view->indexAt(at);
        // An empty section means that the row has no heading, and its whole height stays
        // clickable.
        if (!index.isValid() || index.data(ManagedGroupMemberDelegate::SectionRole).toString().isEmpty())
            return QObject::eventFilter(watched, event);
        // Returning true swallows the event. If a row's top were at 200 and headerHeight 24, a
        // press at 210 would stop here, while one at 230 would go on and tick the row.
        return at.y() < m_view->visualRect(index).top() + GroupInviteePickerStyle::standard().headerHeight;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

MemberPickerPage::MemberPickerPage(MemberPickerHolder *holder, PageNavigation *navigation, QWidget *parent)
    : QWidget(parent)
    , m_holder(holder)
    , m_navigation(navigation)
{
    const MemberPickerTexts texts = m_holder->texts();
    setObjectName(texts.pageName);
    // Ownership passes to the page through the holder's QObject side, so m_holder stays valid for
    // the callbacks made below.
    m_holder->holderObject()->setParent(this);
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();

    NuvoScreenFrameOptions options;
    options.title = texts.title;
    options.background = style.pageBackground;
    // Centred, and no wider than the other picker screens, on a wide window.
    options.columnMaxWidth = style.contentMaxWidth;
    m_frame = NuvoScreenFrame::on(this, std::move(options));
    m_frame->setNavigation(m_navigation);
    // The fallback location is asked for at the moment of the press, so it matches what the holder
    // knows by then.
    m_frame->setBackAction([this] {
        if (m_navigation)
            m_navigation->leaveOr(this, m_holder->fallbackLocation());
    });
    NuvoSecondaryAppBar *bar = m_frame->appBar();
    // Starts with a count of zero; render replaces the text, and it also decides whether this
    // action or the spinner beside it is visible.
    m_done = new NuvoAppBarTextAction(memberPickerConfirmText(texts, 0));
    m_done->setObjectName(texts.key + QStringLiteral("_done"));
    connect(m_done, &QPushButton::clicked, this, &MemberPickerPage::finish);
    bar->addAction(m_done);
    m_busy = new NuvoSpinner(18, 2, style.accent);
    m_busy->setObjectName(texts.key + QStringLiteral("_busy"));
    m_busy->hide();
    bar->addAction(m_busy);

    AsyncBody::Options bodyOptions;
    bodyOptions.errorIcon = true;
    m_body = m_frame->asyncBody(bodyOptions);
    connect(m_body, &AsyncBody::retryRequested, this, [this] { m_holder->retry(); });
    // Parented until it is shown, so a page left while loading takes it along.
    m_content = buildContent();
    m_content->setParent(this);
    m_content->hide();

    // F5 is the desktop's pull-to-refresh.
    m_frame->setRefreshAction([this] {
        if (m_list)
            fireAndForget(m_list->refresh());
    });

    // Needed before the first rebuildList, which passes it to the list. It belongs to the page, so
    // one delegate serves each list in turn, and the single choice setting is read just once,
    // here.
    m_delegate = new ManagedGroupMemberDelegate(this);
    m_delegate->setSingleChoice(m_holder->singleChoice());
    // The sink is stored in the holder, so it checks a guarded pointer and drops a message that
    // comes after the page has gone.
    const QPointer<MemberPickerPage> alive(this);
    m_holder->setToastSink([alive](const QString &message, ToastKind kind) {
        if (alive)
            NuvoToast::show(alive, message, NuvoToast::typeFor(kind));
    });
    // New candidates need a new list, because a list is tied to the store it was made with; other
    // changes need just a render. Both callbacks are in place before the first build below, which
    // renders on either of its paths.
    m_holder->onCandidatesChanged(this, [this] { rebuildList(); });
    m_holder->onChanged(this, [this] { render(); });
    UserDisplayNameContext::onNamesChanged(this, [this] { render(); });
    rebuildList();
}

QWidget *MemberPickerPage::buildContent()
{
    const MemberPickerTexts texts = m_holder->texts();
    const GroupInviteePickerStyle &style = GroupInviteePickerStyle::standard();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(style.pageInset, style.pageInset, style.pageInset, 0);
    column->setSpacing(style.gap);
    // Stays empty, and so takes no height of its own, until setHeader puts a widget in it.
    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_headerSlot);
    m_search = new GroupFriendSearchBox(texts.key + QStringLiteral("_search_box"), body, texts.searchPlaceholder);
    // The two signals do different work: a search request goes to the holder, while an edit of the
    // text just hides rows that are already loaded.
    connect(m_search, &GroupFriendSearchBox::searchRequested, this, [this](const QString &keyword) {
        m_holder->search(keyword);
    });
    connect(m_search, &GroupFriendSearchBox::textEdited, this, &MemberPickerPage::narrowRows);
    column->addWidget(m_search);
    m_hint = new NuvoLabel(body);
    m_hint->setObjectName(texts.key + QStringLiteral("_hint"));
    m_hint->setFont(style.note.font);
    m_hint->setWordWrap(true);
    showMemberPickerLine(m_hint, texts.hint, texts.hintTone);
    column->addWidget(m_hint);
    m_note = new NuvoLabel(body);
    m_note->setObjectName(texts.key + QStringLiteral("_note"));
    m_note->setFont(style.note.font);
    m_note->setWordWrap(true);
    showMemberPickerLine(m_note, texts.note, texts.noteTone);
    column->addWidget(m_note);
    m_noMatch = new NuvoLabel(body);
    m_noMatch->setObjectName(texts.key + QStringLiteral("_no_match"));
    m_noMatch->setFont(style.note.font);
    m_noMatch->setAlignment(Qt::AlignCenter);
    m_noMatch->setWordWrap(true);
    m_noMatch->hide();
    column->addWidget(m_noMatch);
    m_listHolder = new QVBoxLayout;
    m_listHolder->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_listHolder, 1);
    return body;
}

void MemberPickerPage::setHeader(QWidget *header)
{
    // The old header is deleted before the new one goes in, so the slot holds one at most.
    // Deleting null does nothing, and passing null leaves the slot empty.
    delete m_header.data();
    m_header = header;
    if (!header)
        return;
    header->setObjectName(m_holder->texts().key + QStringLiteral("_header"));
    m_headerSlot->addWidget(header);
}

QString MemberPickerPage::headingAt(qsizetype row) const
{
    if (!m_list)
        return {};
    // The lookup gives null for a position without an item, such as the -1 that comes from an
    // unknown key, and such a row gets no heading.
    const ChatGroupMember *member = pagedItem<ChatGroupMember>(m_list->store(), row);
    if (!member)
        return {};
    const QString letter = m_holder->sectionOf(*member);
    const ChatGroupMember *previous = nullptr;
    // Walks back to the nearest earlier member that is still visible. If Amy and Ann share the
    // letter A and typing hides Amy, Ann has no visible A before her and takes over the heading.
    for (qsizetype before = row - 1; before >= 0 && !previous; --before) {
        const ChatGroupMember *candidate = pagedItem<ChatGroupMember>(m_list->store(), before);
        if (candidate && !m_hidden.contains(candidate->userId))
            previous = candidate;
    }
    // A heading appears where the letter changes, so of three visible rows with the letters A, A
    // and B the first and the third get one.
    if (letter.isEmpty() || (previous && m_holder->sectionOf(*previous) == letter))
        return {};
    return letter;
}

QString MemberPickerPage::shownName(const ChatGroupMember &member) const
{
    // The lookup takes a non-const widget as its context, hence the cast, which lets const methods
    // such as this one use it.
    return UserDisplayNameContext::userName(const_cast<MemberPickerPage *>(this), member.nickname, UserDisplayNameArgs { .userId = member.userId });
}

void MemberPickerPage::narrowRows()
{
    PagedListModel *model = m_list ? m_list->model() : nullptr;
    NuvoListView *rows = m_list ? m_list->listView() : nullptr;
    // Also reached before a list exists and for a holder that doesn't narrow loaded rows; the "no
    // match" line must not linger in either case.
    if (!model || !rows || !m_holder->narrowsLoaded()) {
        m_noMatch->hide();
        return;
    }
    const QString typed = m_search->text();
    QSet<qint64> hidden;
    int items = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        // A row without an item, such as a status line, is neither matched nor counted, so items
        // is the number of loaded people.
        const QVariant *item = model->itemAt(row);
        if (!item)
            continue;
        ++items;
        const ChatGroupMember member = item->value<ChatGroupMember>();
        // Matching uses the name as shown as well as the member itself, so a person can be found
        // under the display name that the row carries.
        if (!memberPickerMatches(member, shownName(member), typed))
            hidden.insert(member.userId);
    }
    // Compared before the move below, which leaves the local set without its contents.
    const bool changed = hidden != m_hidden;
    m_hidden = std::move(hidden);
    // With 20 people loaded and 20 hidden this is true. With none loaded it is false, so the
    // list's own empty text isn't doubled by the "no match" line.
    const bool none = items > 0 && m_hidden.size() == items;
    if (none) {
        const PagedListStatus::End end = model->status().end;
        // While further pages can still come, or are coming, a missing name may just not be loaded
        // yet, so the holder has a separate text for that case.
        const bool more = end == PagedListStatus::End::LoadMore || end == PagedListStatus::End::LoadMoreFailed
            || end == PagedListStatus::End::Spinner;
        const MemberPickerTexts texts = m_holder->texts();
        m_noMatch->setText(more ? texts.noMatchMore : texts.noMatch);
    }
    // A holder may leave the text empty, and then no blank line is shown.
    m_noMatch->setVisible(none && !m_noMatch->text().isEmpty());
    // The headings follow the rows that stay.
    if (changed)
        static_cast<QAbstractItemView *>(rows)->doItemsLayout();
}

void MemberPickerPage::registerPages(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/member-picker"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            if (!id || *id < 1)
                return nullptr;
            // Without picker arguments the page still opens, with a view model made from the group
            // id alone.
            if (!state.extra.canConvert<ManagedGroupMemberPickerArgs>())
                return new MemberPickerPage(new ManagedGroupMemberPickerViewModel(*providers, *id), navigation);
            ManagedGroupMemberPickerArgs args = state.extra.value<ManagedGroupMemberPickerArgs>();
            // Path and arguments must agree: path id 7 with arguments for group 9 gives no page.
            if (args.group.id != *id)
                return nullptr;
            return new MemberPickerPage(new ManagedGroupMemberPickerViewModel(*providers, std::move(args)), navigation);
        });
}

ManagedGroupPicker MemberPickerPage::managedGroupPickerOn(QPointer<PageNavigation> navigation)
{
    return [navigation](ManagedGroupMemberPickerArgs args) -> QCoro::Task<QVariant> {
        // With the navigation gone nothing can be pushed, and the caller gets an invalid QVariant
        // in place of a result.
        if (!navigation)
            co_return QVariant();
        // The path is built first because the next line moves args away.
        const QString location = AppRoutes::chatGroupMemberPickerPath(args.group.id);
        QVariant extra = QVariant::fromValue(std::move(args));
        co_return co_await navigation->push(location, std::move(extra));
    };
}

void MemberPickerPage::registerOwnerSelection(AppRouter &router, ProviderContainer &container)
{
    const QPointer<PageNavigation> navigation(router.pageNavigation());
    ProviderContainer *providers = &container;
    router.registerPage(QStringLiteral("/chat-groups/:chat_group_id/owner-selection"),
        [navigation, providers](const RouteState &state) -> QWidget * {
            const std::optional<qint64> id = state.integerId(QStringLiteral("chat_group_id"));
            if (!id)
                return nullptr;
            auto *holder = new GroupOwnerSelectionViewModel(*providers, *id, Clock::system());
            auto *page = new MemberPickerPage(holder, navigation);
            // Started after the page is built, so the page's callbacks are already registered when
            // the holder begins to report.
            holder->start();
            return page;
        });
}

int MemberPickerPage::rowOf(qint64 userId) const
{
    if (!m_list || !m_list->model())
        return -1;
    // Items are keyed by the decimal text of the user id, so user 42 is found under "42". The item
    // position then has to be mapped, as the model's rows also include status lines.
    const qsizetype item = m_list->store().indexOfKey(QString::number(userId));
    return item < 0 ? -1 : m_list->model()->rowOfItem(item);
}

void MemberPickerPage::rebuildList()
{
    if (m_list) {
        // Deletion waits for the event loop, so a list in the middle of its own signal survives
        // until that returns. Hiding it keeps it off the screen meanwhile, and the null pointer
        // makes the other methods skip it.
        m_list->hide();
        m_list->deleteLater();
        m_list = nullptr;
    }
    const std::shared_ptr<PagedStore> store = m_holder->candidateStore();
    // A holder may have no candidates to offer yet. The page then has no list, but render must
    // still run to show loading, failure or refusal.
    if (!store) {
        render();
        return;
    }
    const MemberPickerTexts texts = m_holder->texts();
    NuvoPagedListOptions<ChatGroupMember> options;
    options.store = store;
    options.emptyLabel = texts.emptyLabel;
    options.itemDelegate = m_delegate;
    const QPointer<MemberPickerPage> self(this);
    // Values are read from the holder and the page when a row asks for them, so a changed tick or
    // name needs a repaint and no edit of the model.
    options.itemData = [self](const ChatGroupMember &member, int role) -> QVariant {
        if (!self)
            return {};
        switch (role) {
        case ManagedGroupMemberDelegate::NameRole:
        case Qt::DisplayRole:
            return self->shownName(member);
        case ManagedGroupMemberDelegate::SubtitleRole:
            return self->m_holder->subtitle(member);
        case ManagedGroupMemberDelegate::CheckedRole:
            return self->m_holder->isSelected(member.userId);
        case ManagedGroupMemberDelegate::AvatarUrlRole:
            return member.avatarUrl;
        case ManagedGroupMemberDelegate::HiddenRole:
            // Hidden rows are kept by user id and not by row number, so the set stays right when
            // rows are inserted or removed.
            return self->m_hidden.contains(member.userId);
        case ManagedGroupMemberDelegate::SectionRole:
            // m_list is null while the new list is being constructed, so a role read in that time
            // gets no heading.
            return self->m_list ? self->headingAt(self->m_list->store().indexOfKey(QString::number(member.userId)))
                                : QString();
        default:
            return {};
        }
    };
    auto *list = new NuvoPagedList<ChatGroupMember>(std::move(options));
    list->setObjectName(texts.key + QStringLiteral("_list"));
    m_list = list;
    // The set belonged to the old list. Emptied here, it is filled again by the narrowRows call
    // below from the text that is still in the search box.
    m_hidden.clear();
    if (PagedListModel *model = list->model()) {
        model->setStatusText(PagedListModel::RowKind::LoadFailed, texts.loadFailed + QStringLiteral("，点击重试"));
        model->setStatusText(PagedListModel::RowKind::LoadMoreFailed, texts.moreFailed);
        model->setStatusText(PagedListModel::RowKind::LoadMore, texts.loadMore);
        model->setStatusText(PagedListModel::RowKind::NoMore, texts.noMore);
    }
    if (list->listView()) {
        list->listView()->setObjectName(texts.key + QStringLiteral("_rows"));
        m_delegate->bind(ImageLoaderScope::loaderFor(this), list->listView()->viewport());
        // Mouse events of an item view arrive at its viewport, so the filter goes there. The guard
        // is a child of the list and goes away with it.
        list->listView()->viewport()->installEventFilter(new MemberPickerHeadingGuard(list->listView(), list));
    }
    if (PagedListModel *model = list->model()) {
        // Rows that arrive are narrowed like the ones before them.
        for (const auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
            connect(model, signal, this, &MemberPickerPage::narrowRows);
        // Connected apart from the loop because modelReset has another signature and can't share
        // its list of signals.
        connect(model, &QAbstractItemModel::modelReset, this, &MemberPickerPage::narrowRows);
    }
    connect(list, &NuvoPagedListBase::itemClicked, this, [this, list](qsizetype row) {
        const ChatGroupMember *member = list->itemAt(row);
        // Clicks are checked against the holder at this moment, since the view's enabled state is
        // just as fresh as the last render. A locked member, a running command or disabled picks
        // make the click do nothing.
        if (!member || m_holder->isLocked(member->userId) || m_holder->busy() || !m_holder->picksEnabled())
            return;
        // With a single choice the click is the answer and closes the page; otherwise it flips the
        // tick and the page stays open.
        if (m_holder->singleChoice())
            choose(*member);
        else
            m_holder->toggle(*member);
    });
    m_listHolder->addWidget(list);
    // The store may already hold rows that raise no insert signal for the connections above, so
    // they are narrowed once by hand.
    narrowRows();
    render();
}

void MemberPickerPage::render()
{
    // Fetched anew on each render because titles, hints and labels can change with the holder's
    // state.
    const MemberPickerTexts texts = m_holder->texts();
    m_frame->setTitle(texts.title);
    // The hint follows the holder (a limit that depends on what is picked).
    showMemberPickerLine(m_hint, texts.hint, texts.hintTone);
    showMemberPickerLine(m_note, texts.note, texts.noteTone);
    switch (m_holder->readiness()) {
    case MemberPickerHolder::Readiness::loading:
        m_body->showLoading();
        break;
    case MemberPickerHolder::Readiness::failed:
        m_body->showError(m_holder->readinessMessage());
        break;
    case MemberPickerHolder::Readiness::denied:
        m_body->showNotice(m_holder->readinessMessage());
        break;
    case MemberPickerHolder::Readiness::ready:
        if (m_content)
            m_body->showContent(m_content);
        break;
    }
    const bool ready = m_holder->readiness() == MemberPickerHolder::Readiness::ready;
    const bool busy = m_holder->busy();
    // The confirm action and the spinner are never visible together: once ready, a busy holder
    // shows the spinner and an idle one the action. With a single choice there is no confirm
    // action, as the click on a row does its work.
    m_done->setVisible(ready && !busy && !m_holder->singleChoice());
    m_done->setEnabled(m_holder->confirmEnabled());
    m_done->setText(memberPickerConfirmText(texts, m_holder->selectionCount()));
    m_busy->setVisible(ready && busy);
    // The rows read the selection and the names as they paint.
    if (m_list && m_list->listView()) {
        // Rows stop taking clicks while a command runs, so the selection can't change under it.
        m_list->listView()->setEnabled(!busy && m_holder->picksEnabled());
        m_list->listView()->viewport()->update();
    }
}

bool MemberPickerPage::mayClose() const
{
    // Guards both ways of closing with a result. The frame must be the current one, as a pop acts
    // on the navigation and could otherwise close another page.
    return m_holder->readiness() == MemberPickerHolder::Readiness::ready && m_holder->isCurrent()
        && m_frame->isCurrent();
}

void MemberPickerPage::finish()
{
    // Asked again here because the button shows the state of the last render, and the holder may
    // have moved on since.
    if (!m_holder->confirmEnabled() || m_holder->busy())
        return;
    // Two kinds of holder: one carries out the confirm itself, so the page stays open here and
    // leaves the rest to it; the other just supplies a value, which the page returns as its
    // result.
    if (m_holder->confirmActs()) {
        if (m_holder->readiness() == MemberPickerHolder::Readiness::ready)
            m_holder->confirm();
        return;
    }
    if (mayClose())
        m_navigation->pop(m_holder->confirmResult());
}

void MemberPickerPage::choose(const ChatGroupMember &member)
{
    // If the page may not close, the click is dropped and nothing is recorded, so the user can
    // choose again.
    if (mayClose())
        m_navigation->pop(m_holder->chosen(member));
}
