/*
 * Lets the user tick the groups that are to stay editable and saves the choice. The model holds
 * all the state: its changed signal schedules a rebuild, and build() makes the whole content anew
 * from the model's view, so no widget inside it may be kept across changes. Both ways out end in
 * m_navigation.leave, during which the router asks mayLeave; finishLeaving is the one that clears
 * the way with the model first.
 */
#include "pages/bookmark/editable_bookmark_groups_page.h"

#include "async/fire_and_forget.h"
#include "components/bookmark/bookmark_dialogs.h"
#include "components/bookmark/bookmark_group_card.h"
#include "components/bookmark/bookmark_operation_feedback.h"
#include "components/bookmark/bookmark_sheet_style.h"
#include "components/common/nuvo_secondary_app_bar.h"
#include "components/common/nuvo_toast.h"
#include "components/common/nuvo_rebuilt_scroll_area.h"
#include "constants/theme/nuvo_theme.h"
#include "stores/bookmark/bookmark_group_controller.h"
#include "viewmodels/bookmark/editable_bookmark_groups_view_model.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


EditableBookmarkGroupsPage::EditableBookmarkGroupsPage(
    std::unique_ptr<EditableBookmarkGroupsViewModel> model, BookmarkPageNavigation navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_model(std::move(model))
{
    setObjectName(QStringLiteral("editable-bookmark-groups-page"));
    const QPointer<EditableBookmarkGroupsPage> self(this);
    m_frame = new BookmarkPageScaffold(
        m_model->view().title, [this] { return build(); },
        [self] {
            if (self)
                self->leave();
        },
        [self] {
            if (self)
                self->m_model->reload();
        },
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
    // The app bar is not part of the rebuilt content, so its title has to be set apart from the
    // rebuild.
    connect(m_model.get(), &EditableBookmarkGroupsViewModel::changed, this, [this] {
        m_frame->appBar()->setTitle(m_model->view().title);
        m_frame->scheduleRebuild();
    });
    // The handler above runs only on a change, so the first content is asked for here.
    // scrollArea() is not null because the frame was given a build function rather than a body of
    // its own.
    m_frame->scrollArea()->rebuild();
}

EditableBookmarkGroupsPage::~EditableBookmarkGroupsPage() = default;

QWidget *EditableBookmarkGroupsPage::build()
{
    const BookmarkSheetStyle &style = BookmarkSheetStyle::standard();
    // One view serves the whole build, so the heading, the cards and the button describe the same
    // moment.
    const EditableBookmarkGroupsView v = m_model->view();
    QVBoxLayout *column = nullptr;
    QWidget *content = BookmarkPageScaffold::column(&column);
    column->addWidget(BookmarkPageScaffold::label(v.heading, style.largeTitle));
    column->addSpacing(style.smallGap);
    column->addWidget(BookmarkPageScaffold::label(v.subheading, style.body));
    column->addSpacing(style.listEndGap);
    if (v.loading)
        column->addWidget(BookmarkPageScaffold::progress());
    if (v.loadError)
        column->addWidget(BookmarkPageScaffold::messageCard({ *v.loadError }, QStringLiteral("重试"), true, [this] { m_model->reload(); }));
    if (!v.resolved) {
        QLabel *counter = BookmarkPageScaffold::label(v.counter, style.body);
        counter->setObjectName(QStringLiteral("editable-groups-counter"));
        column->addWidget(counter);
        column->addSpacing(style.smallGap);
    }
    for (const EditableGroupCard &card : v.cards) {
        QWidget *inner = nullptr;
        if (v.resolved) {
            inner = new QWidget;
            auto *innerLayout = new QVBoxLayout(inner);
            innerLayout->setContentsMargins(0, 0, 0, 0);
            innerLayout->addWidget(BookmarkPageScaffold::label(card.name, style.smallTitle));
            innerLayout->addWidget(BookmarkPageScaffold::label(QStringLiteral("全部可编辑，名称和顺序保持不变"), style.note));
        } else {
            auto *box = new QCheckBox(card.name);
            box->setObjectName(QStringLiteral("editable-group-") + card.id);
            box->setFont(style.rowLabel.font);
            // A box large enough to aim at, set off from its name.
            box->setStyleSheet(QStringLiteral("QCheckBox { spacing: 10px; } "
                                              "QCheckBox::indicator { width: 20px; height: 20px; }"));
            box->setCursor(Qt::PointingHandCursor);
            box->setChecked(card.checked);
            box->setEnabled(card.enabled);
            // clicked comes from the user only, not from setChecked, so undoing a refused tick
            // below does not call toggle again. The id is copied because the card it comes from is
            // gone when build() returns.
            connect(box, &QCheckBox::clicked, this, [this, box, id = card.id](bool checked) {
                if (!m_model->toggle(id, checked)) {
                    box->setChecked(false);
                    NuvoToast::show(this, QStringLiteral("最多选择 3 个，请先取消一项"), NuvoToastType::Warning);
                }
            });
            inner = box;
        }
        column->addWidget(new BookmarkGroupCard(inner));
    }
    column->addWidget(BookmarkPageScaffold::messageCard({ v.note }, QString(), false, {}, true));
    const QPointer<EditableBookmarkGroupsPage> self(this);
    // Only while the page's own command is pending does the feedback get a function that closes
    // the page; otherwise it gets an empty one. resolved() is asked when the function runs, not
    // now: if every group has become editable meanwhile, the page stays to say so.
    column->addWidget(new BookmarkOperationFeedback(m_model->controller(),
        v.ownCommandPending ? std::function<void()>([self] {
            if (self && !self->m_model->resolved())
                self->finishLeaving();
        })
                            : std::function<void()>()));
    column->addSpacing(style.pageGap);
    QPushButton *button = BookmarkPageScaffold::button(v.buttonLabel, int(NuvoButtonKind::Filled));
    button->setObjectName(QStringLiteral("editable-groups-button"));
    button->setEnabled(v.buttonEnabled);
    // One button with two meanings, chosen at the click from the model's present state: leave when
    // nothing is left to choose, save otherwise.
    connect(button, &QPushButton::clicked, this, [this] {
        if (m_model->resolved())
            leave();
        else
            fireAndForget(save());
    });
    column->addWidget(button);
    return content;
}

// For a choice that is settled. allowLeave has to come first, because the leave makes the router
// ask mayLeave, which goes by the model's canClose.
void EditableBookmarkGroupsPage::finishLeaving()
{
    m_model->allowLeave();
    m_navigation.leave(QStringLiteral("/mine/bookmark-groups"));
}

// Does not call allowLeave, so an unsaved choice still brings up the question in mayLeave.
void EditableBookmarkGroupsPage::leave()
{
    m_navigation.leave(QStringLiteral("/mine/bookmark-groups"));
}

QCoro::Task<bool> EditableBookmarkGroupsPage::mayLeave()
{
    if (m_model->canClose())
        co_return true;
    // One question at a time.
    if (!m_model->beginLeave())
        co_return false;
    QPointer<EditableBookmarkGroupsPage> self(this);
    auto asking = confirmDiscardBookmarkDraft(
        this, m_model->controller()->state().pendingCommand.has_value(), QStringLiteral("可编辑组选择"));
    const bool confirmed = co_await std::move(asking);
    // The page may have been destroyed while the question was open. Then no member may be touched,
    // and there is nothing left to hold back, so the answer is yes.
    if (!self)
        co_return true;
    // Ends what beginLeave began, after a no as well as a yes, so that a later attempt can ask
    // again.
    m_model->finishLeave();
    co_return confirmed;
}

QCoro::Task<void> EditableBookmarkGroupsPage::save()
{
    QPointer<EditableBookmarkGroupsPage> self(this);
    auto saving = m_model->save();
    const bool leaveNow = co_await std::move(saving);
    // The page may be gone by the time the save ends; it also stays open when the model does not
    // answer that it should leave.
    if (self && leaveNow)
        finishLeaving();
}
