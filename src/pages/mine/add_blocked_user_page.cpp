/*
 * Lets the user search for an account and add it to the blocklist. The constructor builds the
 * search field and an area for results, and both the button and the return key send the typed text
 * to the view model. Each state that comes back goes through render(), which replaces the result
 * area with a spinner, a note or candidate rows. A row's button starts confirmBlock(), which asks
 * first, blocks through the view model and closes the page with true on success. That value tells
 * the page that opened this one that something was added.
 */
#include "pages/mine/add_blocked_user_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/blocked_user_delegate.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_confirm_dialog.h"
#include "components/mine/mine_detail_scaffold.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "utils/page_navigation.h"
#include "viewmodels/mine/add_blocked_user_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Centred, wrapping note that fills the result area when there are no candidates to list.
QLabel *blockSearchNote(const QString &text)
{
    const MineStyle &style = MineStyle::standard();
    auto *label = new NuvoLabel(text);
    label->setFont(style.account.caption.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setContentsMargins(0, style.account.rowInset, 0, style.account.rowInset);
    return label;
}

} // namespace

// Builds the fixed parts once; only the error text, the state of the submit button and the result
// area change later, in render().
AddBlockedUserPage::AddBlockedUserPage(
    std::unique_ptr<AddBlockedUserViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    const MineStyle &style = MineStyle::standard();
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *surface = new QWidget;
    surface->setObjectName(QStringLiteral("add-blocked-user-search-surface"));
    surface->setAttribute(Qt::WA_StyledBackground);
    // The selector limits the background to this surface, so the input and button inside it don't
    // inherit the rule.
    surface->setStyleSheet(QStringLiteral("#add-blocked-user-search-surface { background: %1; }").arg(nuvoCssColor(style.surface)));
    auto *surfaceLayout = new QVBoxLayout(surface);
    surfaceLayout->setContentsMargins(style.account.rowInset, style.account.rowGap, style.account.rowInset, style.account.rowGap);
    auto *searchRow = new QHBoxLayout;
    m_input = new QLineEdit;
    m_input->setObjectName(QStringLiteral("add-blocked-user-search-input"));
    m_input->setPlaceholderText(QStringLiteral("输入CoBo号/手机号"));
    // The limit comes from the view model, so field and search share one maximum length.
    m_input->setMaxLength(AddBlockedUserViewModel::kMaxKeywordLength);
    m_input->addAction(NuvoIcons::icon(NuvoIconShape::Search, style.muted, style.account.iconSize), QLineEdit::LeadingPosition);
    m_input->setStyleSheet(style.account.fieldStyleSheet(QStringLiteral("QLineEdit"), style.hairline, style.brand));
    searchRow->addWidget(m_input, 1);
    m_submit = new QToolButton;
    m_submit->setObjectName(QStringLiteral("add-blocked-user-search-submit"));
    m_submit->setToolTip(QStringLiteral("搜索"));
    m_submit->setAutoRaise(true);
    m_submit->setIcon(NuvoIcons::icon(NuvoIconShape::Search, style.brand, style.account.iconSize));
    searchRow->addWidget(m_submit);
    surfaceLayout->addLayout(searchRow);
    m_inputError = new NuvoLabel;
    m_inputError->setFont(style.account.error.font);
    m_inputError->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.account.error.color)));
    // Hidden until a state carries an input error, so an empty label takes no space under the
    // field.
    m_inputError->hide();
    surfaceLayout->addWidget(m_inputError);
    layout->addWidget(surface);
    auto *caption = new NuvoLabel(QStringLiteral("搜索结果"));
    caption->setFont(style.account.sectionLabel.font);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    caption->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
    caption->setFixedHeight(style.account.sectionLabelHeight);
    layout->addWidget(caption);
    auto *scrollBody = new QWidget;
    m_results = new QVBoxLayout(scrollBody);
    m_results->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last item. render() inserts its body at index 0, above it, which keeps
    // short results at the top of the scroll area.
    m_results->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("add-blocked-user-scroll-view"));
    scroll->setWidget(scrollBody);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);

    AddBlockedUserViewModel *model = m_viewModel.get();
    // Shared by the button and the return key. It reads the field when triggered, so the search
    // gets the text as it stands then.
    const auto search = [this, model] { fireAndForget(model->search(m_input->text())); };
    connect(m_submit, &QToolButton::clicked, this, search);
    connect(m_input, &QLineEdit::returnPressed, this, search);
    // textEdited fires only for edits by the user, not for setText(), so filling the field from
    // code doesn't clear the error.
    connect(m_input, &QLineEdit::textEdited, model, &AddBlockedUserViewModel::clearInputError);

    MineDetailScaffoldOptions frame;
    frame.title = QStringLiteral("添加黑名单");
    frame.body = body;
    frame.key = QStringLiteral("add-blocked-user-page");
    auto *scaffold = MineDetailScaffold::on(this, std::move(frame));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    // Comes last because render() touches the input error, the submit button and the result
    // layout, which must all exist by then.
    model->subscribe(this, [this](const AddBlockedUserState &state) { render(state); });
}

// Defaulted where the view model type is complete, as the unique_ptr needs that to destroy it.
AddBlockedUserPage::~AddBlockedUserPage() = default;

// Brings the page in line with one state. The field itself is left alone, so typing isn't
// disturbed by an incoming state.
void AddBlockedUserPage::render(const AddBlockedUserState &state)
{
    const MineStyle &style = MineStyle::standard();
    // A toast is shown once per serial: states that repeat the number stay silent, and a new
    // number shows even the same text again.
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        NuvoToast::show(this, state.toast);
    }
    m_inputError->setVisible(!state.inputError.isEmpty());
    m_inputError->setText(state.inputError);
    // Blocks the button while a search is running, and the state that ends the search enables it
    // again.
    m_submit->setEnabled(!state.searching);
    if (m_resultBody) {
        m_results->removeWidget(m_resultBody);
        m_resultBody->hide();
        // Deferred because the state change can start from a click on a button inside this very
        // body.
        m_resultBody->deleteLater();
    }
    QWidget *next = nullptr;
    // The spinner appears only if there are no earlier results; during a repeated search the old
    // rows stay visible. Missing results and an empty list are different cases: the first means
    // nothing to show yet and gives the search hint, the second gives the not-found note.
    if (state.searching && !state.results) {
        next = new NuvoSpinner(style.account.spinnerSize, style.account.spinnerStroke, style.brand);
    } else if (!state.results) {
        next = blockSearchNote(QStringLiteral("通过完整CoBo号或手机号查找用户"));
    } else if (state.results->isEmpty()) {
        next = blockSearchNote(QStringLiteral("未找到该用户，请确认CoBo号或手机号"));
    } else {
        next = new QWidget;
        next->setObjectName(QStringLiteral("add-blocked-user-results"));
        next->setAttribute(Qt::WA_StyledBackground);
        next->setStyleSheet(QStringLiteral("#add-blocked-user-results { background: %1; }").arg(nuvoCssColor(style.surface)));
        auto *rows = new QVBoxLayout(next);
        rows->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, 0);
        for (const FriendCandidate &candidate : *state.results) {
            auto *row = new QWidget;
            row->setMinimumHeight(style.account.blockedRowHeight);
            auto *line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            auto *avatar = new NuvoLabel(BlockedUserDelegate::initialOf(candidate.nickname));
            avatar->setAlignment(Qt::AlignCenter);
            avatar->setFixedSize(style.account.candidateAvatarSize, style.account.candidateAvatarSize);
            // Half the side as radius turns the square into a circle, so a side of 40 would give a
            // radius of 20. The number needs its own arg() call, since the call with several
            // arguments takes strings only; it then fills the remaining %3.
            avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: %3px;")
                                      .arg(nuvoCssColor(style.account.avatarGround), nuvoCssColor(style.brand))
                                      .arg(style.account.candidateAvatarSize / 2));
            line->addWidget(avatar);
            auto *texts = new QVBoxLayout;
            auto *name = new NuvoLabel(candidate.nickname);
            name->setFont(style.account.rowTitle.font);
            texts->addWidget(name);
            // For a friend the second line warns that blocking ends the friendship, and this
            // replaces the CoBo number.
            auto *second = new NuvoLabel(candidate.isFriend ? QStringLiteral("当前好友，加入后将解除好友关系")
                                                         : QStringLiteral("CoBo号 ") + candidate.platformId());
            second->setFont(style.account.caption.font);
            second->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
            texts->addWidget(second);
            line->addLayout(texts, 1);
            auto *join = new QPushButton(QStringLiteral("加入"));
            // The id makes the object name distinct for each candidate.
            join->setObjectName(QStringLiteral("add-blocked-user-%1").arg(candidate.id));
            NuvoTheme::setButtonKind(join, NuvoButtonKind::Filled);
            join->setFixedSize(style.account.smallButton);
            // Disabled while a block for this candidate is in progress; other rows stay usable
            // because pending is tracked by id.
            join->setEnabled(!state.pending.contains(candidate.id));
            // The candidate is captured by value, because the results it comes from may be
            // replaced before the click.
            connect(join, &QPushButton::clicked, this, [this, candidate] { fireAndForget(confirmBlock(candidate)); });
            line->addWidget(join);
            rows->addWidget(row);
        }
    }
    m_resultBody = next;
    m_results->insertWidget(0, next);
}

// Takes the candidate by value so that the coroutine keeps its own copy across the waits,
// independent of the row that started it.
QCoro::Task<void> AddBlockedUserPage::confirmBlock(FriendCandidate candidate)
{
    // Repeats the button's check against the current state, which also covers callers that don't
    // come through the button.
    if (m_viewModel->state().pending.contains(candidate.id))
        co_return;
    // The page can be closed while the dialog or the request is open, so everything after a wait
    // goes through this pointer.
    const QPointer<AddBlockedUserPage> self(this);
    auto asking = showMineConfirmDialog(this, QStringLiteral("确认加入"),
        QStringLiteral("加入后将解除现有好友关系并限制对方向你发送消息；移除黑名单后不会自动恢复好友关系。"),
        QStringLiteral("加入黑名单？"), true);
    const bool confirmed = co_await std::move(asking);
    if (!self || !confirmed)
        co_return;
    const bool blocked = co_await self->m_viewModel->block(candidate);
    // After a failed block the page stays open, so the user can try again. On success, true is the
    // result that BlockedUsersPage::openAddBlockedUser() tests before it reloads its list.
    if (self && blocked && self->m_navigation)
        self->m_navigation->popIfCurrent(self, true);
}
