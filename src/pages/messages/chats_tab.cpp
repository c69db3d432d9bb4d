/*
 * Assembles the chats tab from a search band, a connection bar and a model-backed list, and ties
 * them to one ChatsTabState. User input goes into the state as search text or a refresh, and the
 * state's change signal comes back through render, which hands the current snapshot to the model
 * and the bar. The delegate asks the view for swipe states and names while painting, through
 * lookups that hold the view weakly. The state gets its parent, view, toast and navigator before
 * the first render, which ends the constructor.
 */
#include "pages/messages/chats_tab.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_refresh_shortcut.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/message_timeline_images.h"
#include "pages/messages/chats_list_delegate.h"
#include "pages/messages/chats_list_model.h"
#include "pages/messages/chats_list_view.h"
#include "pages/messages/conversation_search_field.h"
#include "pages/messages/messages_page_style.h"
#include "platform/images/image_loader.h"
#include "platform/images/image_loader_provider.h"
#include "providers/provider_container.h"
#include "stores/messages/user_display_name_context.h"
#include "utils/clock.h"
#include "viewmodels/messages/chats_tab_state.h"
#include "viewmodels/messages/messages_page_texts.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

namespace {

// The loading toast while a peer's friend record is brought up to date.
constexpr std::chrono::milliseconds kFriendUpdateToast { 2000 };

} // namespace

ChatsTab::ChatsTab(
    ProviderContainer &container, ChatsTabState *state, NavigatorLookup navigator, Clock *clock, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    const MessagesPageStyle &s = MessagesPageStyle::standard();
    setObjectName(QStringLiteral("messages-chats-tab"));
    m_state->setParent(this);
    m_state->setView(this);
    // Only the loading toast gets an explicit duration, 2000 ms; other messages keep the toast's
    // defaults.
    m_state->setToast([this](const QString &message, bool loading) {
        if (loading)
            NuvoToast::show(this, message, NuvoToastType::Loading, kFriendUpdateToast);
        else
            NuvoToast::show(this, message);
    });
    m_state->setNavigatorLookup(std::move(navigator));
    // A null clock selects the system clock, so the model always has one.
    m_model = new ChatsListModel(clock ? *clock : Clock::system(), this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *band = new QWidget(this);
    band->setObjectName(QStringLiteral("chat-conversation-search-band"));
    // A plain child widget does not fill itself with its palette's window colour unless this is
    // on, so the band colour below depends on it.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, s.band);
    band->setPalette(bandPalette);
    auto *bandLayout = new QHBoxLayout(band);
    bandLayout->setContentsMargins(s.searchBandHorizontal, s.searchBandVertical, s.searchBandHorizontal, s.searchBandVertical);
    bandLayout->setSpacing(s.lineGap * 2);
    m_search = new ConversationSearchField(MessagesPageTexts::kSearchHint, QStringLiteral("chat-conversation-search-input"),
        QStringLiteral("chat-conversation-search-clear"), band);
    bandLayout->addWidget(m_search, 1);
    m_refresh = new QToolButton(band);
    m_refresh->setObjectName(QStringLiteral("chat-conversation-refresh"));
    m_refresh->setToolTip(MessagesPageTexts::kRefresh);
    m_refresh->setAccessibleName(MessagesPageTexts::kRefresh);
    m_refresh->setAutoRaise(true);
    m_refresh->setCursor(Qt::PointingHandCursor);
    m_refresh->setIcon(NuvoIcons::icon(NuvoIconShape::Refresh, s.searchIcon, s.searchIconSize + 2));
    m_refresh->setIconSize(QSize(s.searchIconSize + 2, s.searchIconSize + 2));
    bandLayout->addWidget(m_refresh);
    layout->addWidget(band);

    m_connection = new QProgressBar(this);
    m_connection->setObjectName(QStringLiteral("chat-connection-progress"));
    // Equal minimum and maximum put a QProgressBar into its busy mode, which shows activity
    // without a percentage.
    m_connection->setRange(0, 0);
    m_connection->setTextVisible(false);
    m_connection->setFixedHeight(s.connectionBarHeight);
    m_connection->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: %1; }"
                                               "QProgressBar::chunk { background: %2; }")
                                    .arg(s.band.name(), s.connectionBar.name()));
    layout->addWidget(m_connection);

    m_images = new MessageTimelineImages(this);
    m_images->setLoader(container.read(imageLoaderProvider).get());
    m_delegate = new ChatsListDelegate(m_images, this);
    m_list = new ChatsListView(*m_state, *m_model, this);
    m_list->setItemDelegate(m_delegate);
    // Guards the callbacks below: once the view is destroyed they find null and fall back instead
    // of reaching into it.
    QPointer<ChatsListView> list(m_list);
    m_delegate->setSwipeLookup([list](const QString &key) { return list ? list->swipe(key) : nullptr; });
    // The member's own nickname is the fallback; a name the user has for that userId takes its
    // place.
    m_delegate->setNameLookup([list](const ChatGroupAvatarMember &member) {
        if (!list)
            return member.nickname;
        UserDisplayNameArgs person;
        person.userId = member.userId;
        return UserDisplayNameContext::namesFor(list).resolve(member.nickname, person);
    });
    // Names are resolved while painting, so a change of names needs a repaint and no change to the
    // model.
    UserDisplayNameContext::onNamesChanged(m_list, [list] {
        if (list)
            list->viewport()->update();
    });
    // The empty qOverload picks the update() without arguments, which repaints the whole viewport
    // for a loaded picture.
    connect(m_images, &MessageTimelineImages::pictureReady, m_list->viewport(), qOverload<>(&QWidget::update));
    QPalette listPalette = m_list->palette();
    // Item views fill their viewport with the Base role, not with Window as the band does.
    listPalette.setColor(QPalette::Base, s.pageBackground);
    m_list->setPalette(listPalette);
    layout->addWidget(m_list, 1);

    connect(m_search, &ConversationSearchField::searchChanged, m_state, &ChatsTabState::setSearchText);
    connect(m_refresh, &QToolButton::clicked, this, &ChatsTab::refresh);
    // The shortcut works while the tab or one of its children has the focus, the search field
    // included.
    installRefreshShortcut(this, NuvoRefreshShortcut::standard(Qt::WidgetWithChildrenShortcut), [this] { refresh(); });
    connect(m_state, &ChatsTabState::stateChanged, this, &ChatsTab::render);
    connect(m_state, &ChatsTabState::refreshingChanged, this, [this](bool running) { m_refresh->setEnabled(!running); });
    // Shows the state as it is now; otherwise the list and bar would wait for the next
    // stateChanged.
    render();
}

ChatsTab::~ChatsTab() = default;

void ChatsTab::refresh()
{
    // The task is not awaited; its progress shows through refreshingChanged and stateChanged.
    fireAndForget(m_state->refresh());
}

void ChatsTab::render()
{
    m_model->apply(m_state->snapshot());
    m_connection->setVisible(m_state->snapshot().connecting);
}
