/*
 * Shows and edits a creator's public homepage as a column of cards. Input goes to the view model,
 * whose state comes back through the subscription to render(), which updates the fixed controls
 * and swaps the card body when its key has changed. The introduction field is a single widget that
 * outlives these bodies and is moved from one to the next, so its text, cursor and connection to
 * the view model survive a rebuild. The draft guard owns the questions about leaving and
 * conflicts, and its modal flag also keeps the work picker to one at a time.
 */
#include "pages/mine/creator_homepage_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/creator_homepage_section_card.h"
#include "components/mine/creator_homepage_style.h"
#include "components/mine/creator_homepage_work_row.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_setting_row.h"
#include "constants/routes/app_routes.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/creator_homepage_work_picker_sheet.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_homepage_editor_view_model.h"
#include "viewmodels/mine/mine_page_view_model.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Returns a label without a parent; the layout it is added to takes it over. The colour is set as
// a style sheet, so a caller that sets another sheet has to repeat the colour.
QLabel *homepageLabel(const QString &text, const NuvoTextStyle &style, const QColor &color)
{
    auto *label = new NuvoLabel(text);
    label->setFont(style.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(color)));
    return label;
}

// The stretch between title and value pushes the value to the right edge. The row becomes the
// parent of value.
QWidget *homepageValueRow(const QString &title, QWidget *value)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(homepageLabel(title, s.body, s.muted));
    line->addStretch();
    line->addWidget(value);
    return row;
}

// Blank counts as empty, so "  " gives "--", but other text is returned untrimmed.
QString orDashes(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("--") : text;
}

QString workStats(qint64 views, qint64 likes)
{
    return QStringLiteral("播放 ") + MinePageViewModel::compactCount(views) + QStringLiteral("  •  点赞 ")
        + MinePageViewModel::compactCount(likes);
}

} // namespace

// The guard takes its draft from m_viewModel and its navigation from m_navigation, so both members
// have to be declared before m_guard. That order also destroys the guard before the view model it
// looks at.
CreatorHomepagePage::CreatorHomepagePage(ProviderContainer &container,
    std::unique_ptr<CreatorHomepageEditorViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
    , m_guard(this, m_navigation, MineDraftPageGuard::Draft::of(m_viewModel.get()),
          { QStringLiteral("放弃未保存的修改？"), QStringLiteral("代表作顺序、添加删除和简介修改都不会保存。"),
              QStringLiteral("放弃修改") },
          { QStringLiteral("主页内容已更新"), QStringLiteral("其他设备已修改创作者主页。重新加载会放弃当前草稿。"),
              QStringLiteral("重新加载") })
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    setObjectName(QStringLiteral("creator-homepage-page"));
    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    m_publish = new QToolButton;
    m_publish->setObjectName(QStringLiteral("creator-publish-work"));
    m_publish->setToolTip(QStringLiteral("发布作品"));
    m_publish->setAutoRaise(true);
    m_publish->setIcon(NuvoIcons::icon(NuvoIconShape::Camera, s.ink, s.iconSize));
    // The navigator is looked up at the click, not at construction, because m_navigation may have
    // become null by then.
    connect(m_publish, &QToolButton::clicked, this, [this] {
        PublishPostPathArgs args;
        args.postType = QStringLiteral("creator");
        fireAndForget(GuardedNavigation::pushGuarded(
            m_navigation ? m_navigation->navigatorOf(this) : nullptr, AppRoutes::publishPostPath(args)));
    });
    actionRow->addWidget(m_publish);
    m_save = new NuvoAppBarTextAction(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("creator-homepage-save"));
    // The view model is both the context and the capture, so the connection ends with the model
    // and the save does not reach through the page.
    CreatorHomepageEditorViewModel *model = m_viewModel.get();
    connect(m_save, &QPushButton::clicked, model, [model] { fireAndForget(model->save()); });
    actionRow->addWidget(m_save);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_progress = new QProgressBar;
    // An equal minimum and maximum make the bar a busy indicator without a percentage.
    m_progress->setRange(0, 0);
    m_progress->setFixedHeight(2);
    m_progress->setTextVisible(false);
    m_progress->hide();
    bodyColumn->addWidget(m_progress);
    auto *hostWidget = new QWidget;
    m_host = new QVBoxLayout(hostWidget);
    m_host->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(hostWidget, 1);

    m_intro = new QPlainTextEdit;
    m_intro->setObjectName(QStringLiteral("creator-homepage-intro"));
    m_intro->setPlaceholderText(QStringLiteral("请输入创作简介"));
    m_intro->setFont(s.body.font);
    // The field is between three and five text lines high, with 16 pixels to spare: a line spacing
    // of 20 gives 76 to 116.
    const int line = QFontMetrics(s.body.font).lineSpacing();
    m_intro->setMinimumHeight(line * 3 + 16);
    m_intro->setMaximumHeight(line * 5 + 16);
    // Cuts the input to kMaxIntro UTF-16 units, then stores it. The field is corrected before
    // setIntro(), so that a render caused by that call finds field and state equal and leaves the
    // cursor alone.
    connect(m_intro, &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_intro->toPlainText();
        if (text.size() > CreatorHomepageEditorState::kMaxIntro) {
            text.truncate(CreatorHomepageEditorState::kMaxIntro);
            // The cut can fall inside a surrogate pair, for example when an emoji takes the last
            // allowed unit and the one after it. The lone first half is dropped, which leaves
            // kMaxIntro - 1 units.
            if (text.back().isHighSurrogate())
                text.chop(1);
            // Without the blocker, setPlainText() would emit textChanged and enter this handler
            // again. Setting the text also moves the cursor to the start, so it is put back at the
            // end.
            const QSignalBlocker block(m_intro);
            m_intro->setPlainText(text);
            m_intro->moveCursor(QTextCursor::End);
        }
        m_viewModel->setIntro(text);
    });

    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("创作者主页");
    options.body = body;
    options.action = actions;
    options.actionInset = QMargins(0, 0, s.rowGap, 0);
    options.key = QStringLiteral("creator-homepage-scaffold");
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    m_guard.standOn(scaffold);
    // Comes last because render() uses the buttons, the progress bar, the field and m_host without
    // checking them.
    m_viewModel->subscribe(this, [this](const CreatorHomepageEditorState &state) { render(state); });
}

// The field has no parent before a body with a record first takes it, and again while the loading
// or error body stands. At other times the card that holds it deletes it. The destructor is
// defined here because deleting the view model needs its complete type.
CreatorHomepagePage::~CreatorHomepagePage()
{
    // The field is reparented into each body; it goes with the page, not with a body built later.
    if (m_intro && !m_intro->parent())
        delete m_intro;
}

// Runs for each state the view model reports. The controls that outlive the body are updated
// directly; the cards are rebuilt only if something in the key differs, since a rebuild replaces
// the widgets the user is working with.
void CreatorHomepagePage::render(const CreatorHomepageEditorState &state)
{
    m_guard.show(state.messageSerial, state.message, state.conflictSerial);
    m_save->setEnabled(state.canSave());
    m_publish->setVisible(state.canPublish);
    // The bar stands for a reload over a record already shown. A first load has no value yet and
    // gets the spinner from buildBody() instead.
    m_progress->setVisible(state.record.hasValue() && state.record.isLoading());
    // While the user types, the state carries the text the field already holds, and skipping the
    // call keeps the cursor and the undo history. A text that comes from elsewhere, such as a
    // reload, is written with signals blocked so that it is not sent back as an edit.
    if (m_intro->toPlainText() != state.intro) {
        const QSignalBlocker block(m_intro);
        m_intro->setPlainText(state.intro);
    }
    m_intro->setReadOnly(!state.editable());
    // The key joins the version, the L, E and D marks and the work ids. Version 3 with unsaved
    // changes and works 12 and 15 gives "3|||D|12|15". Unset marks stay as empty segments, so each
    // mark keeps its place. The introduction is left out; typing changes the key only when it
    // changes the dirty mark.
    QStringList segments { state.record.hasValue() ? QString::number(state.record.maybeValue()->version) : QStringLiteral("-"),
        state.record.isLoading() ? QStringLiteral("L") : QString(), state.record.hasError() ? QStringLiteral("E") : QString(),
        state.dirty() ? QStringLiteral("D") : QString() };
    for (const qint64 id : state.workIds())
        segments << QString::number(id);
    const QString key = segments.join(u'|');
    if (key == m_builtKey && m_content)
        return;
    m_builtKey = key;
    // The new body is built while the old one still exists, because building it moves m_intro out
    // of the old one. Deleting the old body first would delete the field with it.
    QWidget *next = buildBody(state);
    if (m_content) {
        m_host->removeWidget(m_content);
        m_content->hide();
        // Deferred, since this render may have been started by a click on a button inside the old
        // body, whose signal is still being delivered.
        m_content->deleteLater();
    }
    m_content = next;
    m_host->addWidget(m_content);
}

// Returns a new body without a parent, which render() puts into m_host. Without a record it is a
// spinner or a retry button; otherwise it is the scrolled cards. Both paths have to settle where
// m_intro lives, because the body that held it is deleted afterwards.
QWidget *CreatorHomepagePage::buildBody(const CreatorHomepageEditorState &state)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    if (!state.record.hasValue()) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->addStretch();
        if (state.record.hasError()) {
            QLabel *text = homepageLabel(QStringLiteral("创作者主页加载失败"), s.body, s.muted);
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
            auto *retry = new QPushButton(QStringLiteral("重新加载"));
            retry->setObjectName(QStringLiteral("creator-homepage-reload"));
            NuvoTheme::setButtonKind(retry, NuvoButtonKind::Outlined);
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->reload()); });
            column->addWidget(retry);
        } else {
            column->addWidget(new NuvoSpinner(s.iconSize * 2, 2, s.brand), 0, Qt::AlignCenter);
        }
        column->addStretch();
        // Takes the field out of the previous body before render() deletes that body. The page's
        // destructor deletes it if no later body takes it back.
        m_intro->setParent(nullptr);
        return box;
    }
    const CreatorHomepage &record = *state.record.maybeValue();
    const bool editable = state.editable();
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("creator-homepage-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("creator-homepage-body"));
    // The selector names this widget, so the background does not spread to the cards and labels
    // inside it.
    inner->setStyleSheet(QStringLiteral("#creator-homepage-body { background: %1; }").arg(nuvoCssColor(s.page)));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding);
    column->setSpacing(s.sectionGap);
    if (state.dirty()) {
        QLabel *notice = homepageLabel(QStringLiteral("修改后需点击右上角保存"), s.small, s.brand);
        notice->setObjectName(QStringLiteral("creator-homepage-dirty-notice"));
        column->addWidget(notice);
    }

    auto *certification = new CreatorHomepageSectionCard(QStringLiteral("认证信息"), false);
    QLabel *badge = homepageLabel(QStringLiteral("已认证UP主"), s.badge, s.certifiedInk);
    // Replaces the sheet homepageLabel() set, so the text colour is given again. The two colours
    // fill %1 and %2 together, which leaves %3 for the radius.
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 1px 6px;")
                             .arg(nuvoCssColor(s.certifiedInk), nuvoCssColor(s.certifiedGround))
                             .arg(s.badgeRadius));
    certification->content()->addWidget(homepageValueRow(QStringLiteral("认证类型"), badge));
    certification->content()->addWidget(
        homepageValueRow(QStringLiteral("认证名称"), homepageLabel(orDashes(record.certificationName), s.body, s.ink)));
    certification->content()->addWidget(homepageValueRow(QStringLiteral("认证时间"),
        homepageLabel(CreatorHomepageEditorViewModel::dateOnly(record.verifiedAt), s.body, s.ink)));
    column->addWidget(certification);

    auto *industry = new CreatorHomepageSectionCard(QStringLiteral("主营行业"), false);
    if (record.industryTags.isEmpty()) {
        industry->content()->addWidget(homepageLabel(QStringLiteral("暂未填写"), s.body, s.muted));
    } else {
        auto *chips = new QHBoxLayout;
        chips->setSpacing(s.rowGap);
        for (const QString &tag : record.industryTags) {
            QLabel *chip = homepageLabel(tag, s.small, s.ink);
            chip->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 4px 10px;")
                                    .arg(nuvoCssColor(s.ink), nuvoCssColor(s.chipGround)));
            chips->addWidget(chip);
        }
        chips->addStretch();
        industry->content()->addLayout(chips);
    }
    column->addWidget(industry);

    auto *intro = new CreatorHomepageSectionCard(QStringLiteral("创作简介"), true);
    // Reparents the field from wherever it was, the previous card or no parent, into this one.
    intro->content()->addWidget(m_intro);
    auto *counter = homepageLabel(
        QStringLiteral("%1/%2").arg(state.intro.size()).arg(CreatorHomepageEditorState::kMaxIntro), s.small, s.muted);
    counter->setAlignment(Qt::AlignRight);
    // The counter is the context, so the connection goes with this card although the field lives
    // on. The constructor's handler was connected earlier and runs first, so an overlong paste is
    // already cut when its length is read here.
    connect(m_intro, &QPlainTextEdit::textChanged, counter, [this, counter] {
        counter->setText(QStringLiteral("%1/%2").arg(m_intro->toPlainText().size()).arg(CreatorHomepageEditorState::kMaxIntro));
    });
    intro->content()->addWidget(counter);
    // Reparenting hides a widget, so the field has to be shown again after each move.
    m_intro->show();
    column->addWidget(intro);

    // This button and the tile below the works open the same picker. Both follow editable; whether
    // there is room for another work is checked in openWorkPicker().
    auto *add = new QPushButton(QStringLiteral("添加"));
    NuvoTheme::setButtonKind(add, NuvoButtonKind::Text);
    add->setIcon(NuvoIcons::icon(NuvoIconShape::Plus, s.brand, s.iconSize));
    add->setEnabled(editable);
    connect(add, &QPushButton::clicked, this, [this] { fireAndForget(openWorkPicker()); });
    auto *works = new CreatorHomepageSectionCard(QStringLiteral("代表作"), true, add);
    for (qsizetype i = 0; i < state.works.size(); ++i) {
        const CreatorFeaturedWork &work = state.works.at(i);
        CreatorHomepageWorkRowContent content;
        content.postId = work.postId;
        content.title = work.title;
        content.coverUrl = work.coverUrl;
        content.stats = workStats(work.viewCount, work.likeCount);
        // With three works the first can only move down, the middle one both ways and the last
        // only up. A single work cannot move.
        content.canMoveUp = i > 0;
        content.canMoveDown = i + 1 < state.works.size();
        content.enabled = editable;
        content.key = QStringLiteral("creator-featured-work-%1").arg(work.postId);
        content.removeKey = QStringLiteral("creator-featured-work-remove-%1").arg(work.postId);
        auto *row = new CreatorHomepageWorkRow(content);
        // The position is fixed when the row is built. It stays right because the work ids are
        // part of the key, so a changed order builds new rows with new positions.
        const int index = int(i);
        connect(row, &CreatorHomepageWorkRow::removeClicked, this, [this](qint64 id) { m_viewModel->removeWork(id); });
        connect(row, &CreatorHomepageWorkRow::moveUpClicked, this, [this, index] { m_viewModel->moveWork(index, index - 1); });
        connect(row, &CreatorHomepageWorkRow::moveDownClicked, this, [this, index] { m_viewModel->moveWork(index, index + 1); });
        works->content()->addWidget(row);
    }
    auto *tile = new QPushButton(QStringLiteral("添加置顶作品（最多3篇）"));
    tile->setObjectName(QStringLiteral("creator-featured-work-add"));
    NuvoTheme::setButtonKind(tile, NuvoButtonKind::Outlined);
    tile->setEnabled(editable);
    connect(tile, &QPushButton::clicked, this, [this] { fireAndForget(openWorkPicker()); });
    works->content()->addWidget(tile);
    column->addWidget(works);

    auto *communities = new CreatorHomepageSectionCard(QStringLiteral("社区与社群"), std::nullopt);
    // Makes a row that opens path. The path is captured by value, since the row outlives this
    // call, and the navigator is looked up at the tap.
    const auto navigationRow = [this](const QString &title, const QString &value, const QString &path, const QString &key) {
        MineSettingRowOptions options;
        options.title = title;
        options.value = value;
        options.horizontalInset = 0;
        options.key = key;
        options.onTap = [this, path] {
            fireAndForget(
                GuardedNavigation::pushGuarded(m_navigation ? m_navigation->navigatorOf(this) : nullptr, path));
        };
        return new MineSettingRow(std::move(options));
    };
    communities->content()->addWidget(navigationRow(QStringLiteral("我的社区"),
        QStringLiteral("%1个").arg(record.communityCount), QStringLiteral("/mine/circles"),
        QStringLiteral("creator-homepage-circles")));
    communities->content()->addWidget(navigationRow(QStringLiteral("我的社群"),
        QStringLiteral("%1个").arg(record.groupCount), QStringLiteral("/mine/groups"),
        QStringLiteral("creator-homepage-groups")));
    column->addWidget(communities);
    column->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

// Does nothing if another dialog is open, the draft cannot be edited or no more works fit.
// Otherwise it opens the sheet with the ids already featured and waits for a choice.
QCoro::Task<void> CreatorHomepagePage::openWorkPicker()
{
    if (m_guard.modalOpen() || !m_viewModel->state().editable() || !m_viewModel->canAddWork())
        co_return;
    const QPointer<CreatorHomepagePage> self(this);
    // Set before the sheet opens, so a second tap on either add button returns at the check above.
    m_guard.setModalOpen(true);
    QSet<qint64> featured;
    for (const qint64 id : m_viewModel->state().workIds())
        featured.insert(id);
    auto picking = CreatorHomepageWorkPickerSheet::pick(this, m_container, featured);
    const std::optional<FeedPost> post = co_await std::move(picking);
    // The page can be destroyed while the sheet is open. After the wait no member may be touched
    // until this check has passed.
    if (!self)
        co_return;
    m_guard.setModalOpen(false);
    // An empty result means nothing was picked, and the draft stays as it was.
    if (post)
        m_viewModel->addWork(*post);
}

// Not a coroutine itself: it hands on the guard's task, so the caller waits on the guard directly.
QCoro::Task<void> CreatorHomepagePage::requestClose()
{
    return m_guard.requestClose();
}

QCoro::Task<bool> CreatorHomepagePage::mayLeave()
{
    return m_guard.mayLeave();
}

// The guard sees the key first. What it does not handle goes to QWidget, which by default leaves
// it for the parent.
void CreatorHomepagePage::keyPressEvent(QKeyEvent *event)
{
    if (!m_guard.handleKey(event))
        QWidget::keyPressEvent(event);
}
