/*
 * Draws the start page of the bookmarks from the view model's view() and opens the pages behind
 * its cards and buttons. Typing runs in a circle: the search field tells the model the query, the
 * model signals a change, and the scaffold calls build() for new content. The field itself is the
 * one widget carried over from content to content, so the page and not the content decides when it
 * is deleted. Creating a group and explaining the quota are coroutines that wait for a dialog.
 */
#include "pages/bookmark/bookmark_groups_page.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_name_editor.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_input_decoration.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "components/mine/mine_setting_row.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/guarded_navigation.h"
#include "viewmodels/bookmark/bookmark_groups_view_model.h"
#include "viewmodels/bookmark/bookmark_name_editor_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A navigation card: a compact setting row in a group card, tappable only with an action.
QWidget *bookmarkNavigationCard(const QString &key, const QString &title, const QString &subtitle, std::function<void()> onTap)
{
    MineSettingRowOptions options;
    options.title = title;
    options.subtitle = subtitle;
    options.onTap = onTap;
    // All three flags follow from whether there is an action. An empty function, as the ungrouped
    // card gets while it is disabled, gives a row that cannot be tapped, has no chevron and is not
    // enabled.
    options.interactive = static_cast<bool>(onTap);
    options.showChevron = static_cast<bool>(onTap);
    options.enabled = static_cast<bool>(onTap);
    options.horizontalInset = 0;
    options.minHeight = 44;
    options.key = key;
    return new BookmarkGroupCard(new MineSettingRow(options));
}

} // namespace

BookmarkGroupsPage::BookmarkGroupsPage(ProviderContainer &container, std::unique_ptr<BookmarkGroupsViewModel> model,
    BookmarkPageNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("bookmark-groups-page"));
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    // The field has to exist before the first rebuild at the end of the constructor, because
    // build() puts it into the content.
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("bookmark-groups-search"));
    nuvoInputDecoration(QStringLiteral("搜索分组"), {}, true).applyTo(m_search);
    auto *clear = new QToolButton(m_search);
    clear->setObjectName(QStringLiteral("bookmark-groups-search-clear"));
    clear->setToolTip(QStringLiteral("清空搜索"));
    clear->setAccessibleName(QStringLiteral("清空搜索"));
    clear->setIcon(NuvoIcons::icon(NuvoIconShape::Close, style.note.color, style.rowIconSize));
    clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    clear->setVisible(false);
    auto *searchLayout = new QHBoxLayout(m_search);
    searchLayout->setContentsMargins(0, 0, style.rowHorizontalPadding * 2, 0);
    searchLayout->addStretch(1);
    searchLayout->addWidget(clear);
    connect(clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    connect(m_search, &QLineEdit::textChanged, m_model.get(), &BookmarkGroupsViewModel::setQuery);
    // A query cleared by the model empties the field, which reports the empty text back through
    // setQuery(). The circle ends there: QLineEdit emits textChanged only when its text really
    // changes, so clearing an empty field emits nothing.
    connect(m_model.get(), &BookmarkGroupsViewModel::queryCleared, m_search, &QLineEdit::clear);

    const QPointer<BookmarkGroupsPage> self(this);
    m_frame = new BookmarkPageScaffold(
        QStringLiteral("我的收藏"), [this] { return build(); },
        [self] {
            if (self)
                self->m_navigation.leave(QStringLiteral("/mine"));
        },
        [self] {
            if (self)
                self->m_model->reload();
        },
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // The clear button belongs to the lasting search field and not to the rebuilt content, so
    // build() does not touch it and its visibility is updated here.
    connect(m_model.get(), &BookmarkGroupsViewModel::changed, this, [this, clear] {
        clear->setVisible(m_model->view().clearShown);
        m_frame->scheduleRebuild();
    });
    m_frame->scrollArea()->rebuild();
}

BookmarkGroupsPage::~BookmarkGroupsPage()
{
    // The search field lives in the content being replaced: keep it out of its deletion.
    if (m_search)
        m_search->setParent(nullptr);
    // Detached above, the field has no parent left to delete it, so the page does. Its clear
    // button goes with it.
    delete m_search;
}

// The navigator is looked up at the moment of the tap and not kept from when the page was built.
void BookmarkGroupsPage::open(const QString &location)
{
    fireAndForget(GuardedNavigation::pushGuarded(m_navigation.navigatorNow(), location));
}

// Runs anew for each rebuild, on one copy of the view, so that all parts show the same state.
// Apart from the search field, the widgets are new and belong to the returned content.
QWidget *BookmarkGroupsPage::build()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    const BookmarkGroupsView v = m_model->view();
    QVBoxLayout *column = nullptr;
    QWidget *content = BookmarkPageScaffold::column(&column);

    if (v.quotaShown) {
        auto *quota = new QWidget;
        auto *quotaLayout = new QVBoxLayout(quota);
        quotaLayout->setContentsMargins(0, 0, 0, 0);
        quotaLayout->setSpacing(style.tinyGap);
        quotaLayout->addWidget(BookmarkPageScaffold::label(v.quotaHeading, style.mediumTitle));
        quotaLayout->addWidget(BookmarkPageScaffold::label(v.quotaLine, style.body));
        if (v.quotaSelectionLine)
            quotaLayout->addWidget(BookmarkPageScaffold::label(*v.quotaSelectionLine, style.body));
        auto *card = new BookmarkGroupCard(quota, v.quotaHighlighted);
        card->setObjectName(QStringLiteral("bookmark-groups-quota"));
        column->addWidget(card);
    }
    // This card does not depend on the view's state, so it can be opened even when the groups
    // failed to load, as the error message further down says.
    column->addWidget(bookmarkNavigationCard(QStringLiteral("bookmark-groups-all"), QStringLiteral("全部收藏"),
        QStringLiteral("系统视图，不占额度"), [this] { open(AppRoutes::bookmarkGroupPath(QStringLiteral("all"))); }));
    column->addWidget(bookmarkNavigationCard(QStringLiteral("bookmark-groups-ungrouped"), QStringLiteral("未分组"),
        v.ungroupedSubtitle,
        v.ungroupedEnabled ? std::function<void()>([this] { open(AppRoutes::bookmarkGroupPath(QStringLiteral("ungrouped"))); })
                           : std::function<void()>()));
    column->addSpacing(style.pageGap);

    auto *heading = new QWidget;
    auto *headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->addWidget(BookmarkPageScaffold::label(QStringLiteral("我的分组"), style.mediumTitle), 1);
    QPushButton *manage = BookmarkPageScaffold::button(QStringLiteral("管理与排序"), int(NuvoButtonKind::Text));
    manage->setObjectName(QStringLiteral("bookmark-groups-manage"));
    manage->setEnabled(v.manageEnabled);
    connect(manage, &QPushButton::clicked, this, [this] { open(QStringLiteral("/mine/bookmark-groups/manage")); });
    headingLayout->addWidget(manage);
    column->addWidget(heading);
    column->addSpacing(style.tinyGap);
    // The field moves into the new content: a keystroke that rebuilt the page keeps typing on.
    const bool typing = m_search->hasFocus();
    // Adding the field to this layout takes it out of the previous content. That content must
    // therefore still exist when build() runs, or the field would have been deleted with it. The
    // focus is read beforehand because changing the parent can lose it.
    column->addWidget(m_search);
    if (typing) {
        // The new content is not in the window yet while build() runs, so the focus is set on the
        // next turn of the event loop. The field may be gone by then, hence the QPointer.
        QTimer::singleShot(0, m_search, [field = QPointer<QLineEdit>(m_search)] {
            if (field)
                field->setFocus(Qt::OtherFocusReason);
        });
    }
    column->addSpacing(style.smallGap);

    if (v.loading)
        column->addWidget(BookmarkPageScaffold::progress());
    if (v.loadError)
        column->addWidget(BookmarkPageScaffold::messageCard({ *v.loadError, QStringLiteral("可继续进入全部收藏查看原有内容。") },
            QStringLiteral("重试读取分组"), v.retryEnabled, [this] { m_model->reload(); }));
    // An empty action text makes messageCard() leave out the button. Clearing the field here
    // reaches the model through textChanged, just like typing.
    if (v.emptyText)
        column->addWidget(BookmarkPageScaffold::messageCard({ *v.emptyText },
            v.emptyOffersClear ? QStringLiteral("清空搜索") : QString(), true, [this] { m_search->clear(); }));
    // The id is copied because row refers to the local view, which is gone when the card is
    // tapped.
    for (const BookmarkGroupsRow &row : v.rows)
        column->addWidget(bookmarkNavigationCard(QStringLiteral("bookmark-group-") + row.id, row.title, row.subtitle,
            [this, id = row.id] { open(AppRoutes::bookmarkGroupPath(id)); }));
    if (v.editableEntryShown) {
        QPushButton *editable = BookmarkPageScaffold::button(QStringLiteral("更换可编辑组"), int(NuvoButtonKind::Text));
        editable->setObjectName(QStringLiteral("bookmark-groups-editable"));
        editable->setEnabled(v.editableEntryEnabled);
        connect(editable, &QPushButton::clicked, this, [this] { open(QStringLiteral("/mine/bookmark-groups/editable")); });
        column->addWidget(editable, 0, Qt::AlignLeft);
    }
    column->addWidget(new BookmarkOperationFeedback(m_model->controller()));
    column->addSpacing(style.pageGap);
    QPushButton *create = BookmarkPageScaffold::button(QStringLiteral("新建分组"), int(NuvoButtonKind::Filled));
    create->setObjectName(QStringLiteral("bookmark-groups-create"));
    create->setEnabled(v.createEnabled);
    // The local button named create hides the method, so the call needs this->.
    connect(create, &QPushButton::clicked, this, [this] { fireAndForget(this->create()); });
    column->addWidget(create);
    if (v.quotaHelpShown) {
        QPushButton *help = BookmarkPageScaffold::button(QStringLiteral("查看分组额度说明"), int(NuvoButtonKind::Text));
        help->setObjectName(QStringLiteral("bookmark-groups-quota-help"));
        connect(help, &QPushButton::clicked, this, [this] { fireAndForget(explainQuota()); });
        column->addWidget(help);
    }
    QLabel *footer = BookmarkPageScaffold::label(QStringLiteral("分组仅自己可见。价格未定，会员购买暂未开放。"), style.note);
    footer->setAlignment(Qt::AlignCenter);
    footer->setContentsMargins(style.smallGap, style.smallGap, style.smallGap, style.smallGap);
    column->addWidget(footer);
    return content;
}

// Opens the name editor without a target, where renaming a group passes its id and name. If
// beginCreate() refuses, nothing opens and nothing needs undoing. Otherwise finishCreate() follows
// however the editor was closed, provided the page still exists.
QCoro::Task<void> BookmarkGroupsPage::create()
{
    if (!m_model->beginCreate())
        co_return;
    QPointer<BookmarkGroupsPage> self(this);
    auto editing = showBookmarkNameEditor(this, std::make_shared<BookmarkNameEditorViewModel>(m_container, std::nullopt));
    co_await std::move(editing);
    if (self)
        self->m_model->finishCreate();
}

// The message is read from the view at the time of the tap. The answer is discarded, so neither
// button leads to a further step here, and as no member is used after the wait, no QPointer is
// needed.
QCoro::Task<void> BookmarkGroupsPage::explainQuota()
{
    auto asking = confirmBookmarkAction(this, QStringLiteral("暂时不能新建分组"), m_model->view().quotaHelpMessage,
        QStringLiteral("知道了"), QStringLiteral("返回收藏"));
    (void)co_await std::move(asking);
}
