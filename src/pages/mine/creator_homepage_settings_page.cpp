/*
 * Edits the settings of a creator's homepage next to a preview card. Each state from the view
 * model goes through render(), which builds a complete new body, so no row has to be updated in
 * place. Taps start coroutines that open a sheet or push a page, wait for the result and hand it
 * to the view model, which then reports a new state. Such a wait can outlast the page, so these
 * coroutines hold it by QPointer and check it before using a member again. The works, links,
 * community and preview steps share the guard's modal flag, so one runs at a time; picking a cover
 * relies on the view model's picking state.
 */
#include "pages/mine/creator_homepage_settings_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_spinner.h"
#include "components/mine/creator_homepage_cover_image.h"
#include "components/mine/creator_homepage_preview_card.h"
#include "components/mine/creator_homepage_style.h"
#include "components/mine/mine_choice_sheet.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_section_card.h"
#include "components/mine/mine_setting_row.h"
#include "constants/theme/nuvo_css.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/cover_crop_page.h"
#include "pages/mine/pinned_works_sheet.h"
#include "pages/mine/social_links_sheet.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "viewmodels/creator/creator_homepage_preview_draft.h"
#include "viewmodels/creator/creator_homepage_settings_editor_view_model.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Builds a titled card from the rows and takes them over through the card's options. The returned
// widget has no parent until the caller adds it to a layout.
QWidget *settingsSection(const QString &title, const QList<QWidget *> &rows)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(s.rowGap);
    auto *label = new NuvoLabel(title);
    label->setFont(s.sectionTitle.font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(s.muted)));
    column->addWidget(label);
    QList<QWidget *> children;
    // A hairline goes between neighbours but not after the last row: three rows give five
    // children, one row gives one.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        children << rows.at(i);
        if (i + 1 < rows.size()) {
            auto *line = new QWidget;
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(s.hairline)));
            children << line;
        }
    }
    MineSectionCardOptions card;
    card.children = children;
    card.cornerRadius = s.cardRadius;
    column->addWidget(new MineSectionCard(std::move(card)));
    return box;
}

// A row with an empty onTap is for display: it gets no chevron. The widget in trailing, if given,
// is passed on to the row.
MineSettingRow *settingsRow(const QString &title, const QString &value, const QString &key, std::function<void()> onTap,
    bool busy = false, QWidget *trailing = nullptr)
{
    MineSettingRowOptions options;
    options.title = title;
    options.value = value;
    options.key = key;
    options.onTap = std::move(onTap);
    // Has to read options.onTap, because the parameter was moved from in the line before.
    options.showChevron = static_cast<bool>(options.onTap);
    options.busy = busy;
    options.trailing = trailing;
    return new MineSettingRow(std::move(options));
}

} // namespace

// The body starts as an empty host column; render() fills it. The texts given to the guard are the
// question before unsaved changes are dropped and the one shown on a version conflict.
CreatorHomepageSettingsPage::CreatorHomepageSettingsPage(ProviderContainer &container,
    std::unique_ptr<CreatorHomepageSettingsEditorViewModel> viewModel, QPointer<PageNavigation> navigation,
    QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
    , m_guard(this, m_navigation, MineDraftPageGuard::Draft::of(m_viewModel.get()),
          { QStringLiteral("放弃修改？"), QStringLiteral("当前修改尚未保存。"), QStringLiteral("放弃修改") },
          { QStringLiteral("主页已被更新"),
              QStringLiteral("其他设备或管理员提交了新版本，请刷新后重新编辑。当前草稿仍保留。"),
              QStringLiteral("刷新并放弃草稿") })
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    setObjectName(QStringLiteral("creator-homepage-settings-page"));
    m_save = new NuvoAppBarTextAction(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("creator-homepage-settings-save"));
    CreatorHomepageSettingsEditorViewModel *model = m_viewModel.get();
    // Saving runs on the view model as context and capture, so it does not depend on the page.
    connect(m_save, &QPushButton::clicked, model, [model] { fireAndForget(model->save()); });
    auto *body = new QWidget;
    m_host = new QVBoxLayout(body);
    m_host->setContentsMargins(0, 0, 0, 0);
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("专属主页编辑");
    options.body = body;
    options.action = m_save;
    options.actionInset = QMargins(0, 0, s.rowGap, 0);
    options.key = QStringLiteral("creator-homepage-settings-scaffold");
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    m_guard.standOn(scaffold);
    // Comes last because render() uses m_save and m_host without checking them.
    m_viewModel->subscribe(this, [this](const CreatorHomepageSettingsEditorState &state) { render(state); });
}

// Defined here, where the view model's type is complete, as deleting it requires.
CreatorHomepageSettingsPage::~CreatorHomepageSettingsPage() = default;

// Unlike a page with a text field, this one holds no input of its own: the draft lives in the view
// model, so replacing the whole body for each state loses no edit.
void CreatorHomepageSettingsPage::render(const CreatorHomepageSettingsEditorState &state)
{
    m_guard.show(state.messageSerial, state.message, state.conflictSerial);
    m_save->setText(state.saving ? QStringLiteral("保存中…") : QStringLiteral("保存"));
    m_save->setEnabled(state.canSave());
    QWidget *next = buildBody(state);
    if (m_content) {
        m_host->removeWidget(m_content);
        m_content->hide();
        // Deferred, because the state change may come from a signal of a row or card in this very
        // body. It is hidden at once so that it does not show beside the new one.
        m_content->deleteLater();
    }
    m_content = next;
    m_host->addWidget(m_content);
}

// Returns either a spinner or retry body, when there is no record, or the preview card and the
// settings sections, with a veil on top while the page is busy.
QWidget *CreatorHomepageSettingsPage::buildBody(const CreatorHomepageSettingsEditorState &state)
{
    const CreatorHomepageStyle &s = CreatorHomepageStyle::standard();
    if (!state.record.hasValue()) {
        auto *box = new QWidget;
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(s.pagePadding, 0, s.pagePadding, 0);
        column->addStretch();
        // An error counts only once loading has stopped, so tapping retry brings the spinner back
        // instead of leaving the button in place.
        if (state.record.hasError() && !state.record.isLoading()) {
            auto *retry = new QPushButton(QStringLiteral("重新加载"));
            retry->setObjectName(QStringLiteral("creator-homepage-settings-reload"));
            NuvoTheme::setButtonKind(retry, NuvoButtonKind::Filled);
            connect(retry, &QPushButton::clicked, this, [this] { fireAndForget(m_viewModel->reload()); });
            column->addWidget(retry);
        } else {
            column->addWidget(new NuvoSpinner(s.iconSize * 2, 2, s.brand), 0, Qt::AlignCenter);
        }
        column->addStretch();
        return box;
    }
    const CreatorHomepageSettings &record = *state.record.maybeValue();
    auto *frame = new QWidget;
    // A grid with one cell, so that the veil can lie over the scroll area instead of beside it.
    auto *stack = new QGridLayout(frame);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("creator-homepage-settings-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("creator-homepage-settings-body"));
    inner->setStyleSheet(QStringLiteral("#creator-homepage-settings-body { background: %1; }").arg(nuvoCssColor(s.page)));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(s.pagePadding, s.rowGap + 4, s.pagePadding, s.settingsSectionGap);
    column->setSpacing(s.settingsSectionGap);

    // The card mixes two sources: cover and pinned count come from the draft and the record, while
    // name, avatar and numbers come from the summary, which has its own load state. The summary
    // can fail without taking the settings away.
    CreatorHomepagePreviewCardContent preview;
    preview.coverBytes = state.pendingCover;
    preview.coverUrl = record.coverUrl;
    preview.pinnedCount = int(state.works.size());
    if (state.summary.hasValue()) {
        const CreatorSummary &summary = *state.summary.maybeValue();
        preview.summary = CreatorHomepagePreviewCardContent::Summary::shown;
        preview.avatarUrl = summary.avatarUrl;
        preview.name = summary.displayName;
        preview.intro = summary.intro;
        // For 12 followers, 3 posts and 45 likes this reads "12 粉丝 · 3 作品 · 45 获赞".
        preview.statsLine = QStringLiteral("%1 粉丝 · %2 作品 · %3 获赞")
                                .arg(summary.followerCount)
                                .arg(summary.postCount)
                                .arg(summary.likeCount);
    } else {
        // Without a value the card shows a failure or a load in progress. A summary that has a
        // value is shown even if it also carries an error.
        preview.summary = state.summary.hasError() ? CreatorHomepagePreviewCardContent::Summary::failed
                                                   : CreatorHomepagePreviewCardContent::Summary::loading;
    }
    auto *card = new CreatorHomepagePreviewCard(preview);
    connect(card, &CreatorHomepagePreviewCard::previewRequested, this, [this] { fireAndForget(openPreview()); });
    // Reloads the summary alone; the record and the draft are not part of this call.
    connect(card, &CreatorHomepagePreviewCard::retryRequested, m_viewModel.get(),
        &CreatorHomepageSettingsEditorViewModel::retrySummary);
    column->addWidget(card);

    // The cover row is marked busy while a picture is being picked and while a save is running.
    const bool coverBusy = state.picking || state.saving;
    auto *thumbnail = new CreatorHomepageCoverImage(state.pendingCover, record.coverUrl, std::nullopt);
    thumbnail->setObjectName(QStringLiteral("exclusive-homepage-cover-thumbnail"));
    thumbnail->setFixedSize(s.coverThumb, s.coverThumb);
    column->addWidget(settingsSection(QStringLiteral("封面设置"),
        { settingsRow(QStringLiteral("封面图片"), {}, QStringLiteral("exclusive-homepage-cover"),
              [this] { fireAndForget(pickCover()); }, coverBusy, thumbnail),
            settingsRow(QStringLiteral("封面样式"), QStringLiteral("默认"), QStringLiteral("exclusive-homepage-cover-style"), {}) }));
    column->addWidget(settingsSection(QStringLiteral("内容展示"),
        { settingsRow(QStringLiteral("作品展示顺序"), QStringLiteral("最新优先"), QStringLiteral("exclusive-homepage-order"), {}),
            settingsRow(QStringLiteral("置顶作品"), QStringLiteral("%1篇").arg(state.works.size()),
                QStringLiteral("exclusive-homepage-pinned"), [this] { fireAndForget(editWorks()); }) }));
    // Stays empty unless the state allows a choice. settingsRow() then draws the entry community
    // as plain text without a chevron.
    std::function<void()> chooseEntry;
    if (state.entryCommunityChoosable())
        chooseEntry = [this] { fireAndForget(chooseEntryCommunity()); };
    column->addWidget(settingsSection(QStringLiteral("主页组件"),
        { settingsRow(QStringLiteral("个人简介"), QStringLiteral("已显示"), QStringLiteral("exclusive-homepage-intro"), {}),
            settingsRow(QStringLiteral("主页入口社区"), state.entryCommunityName(),
                QStringLiteral("exclusive-homepage-entry-community"), chooseEntry),
            settingsRow(QStringLiteral("社交链接"), state.socialText(), QStringLiteral("exclusive-homepage-social"),
                [this] { fireAndForget(editSocialLinks()); }) }));
    column->addStretch();
    // Done after inner has its layout and rows. The scroll area takes ownership of inner.
    scroll->setWidget(inner);
    stack->addWidget(scroll, 0, 0);
    // Covers a reload over an existing record as well as a save. The veil is added to the same
    // cell after the scroll area, so it lies above it and takes the mouse clicks meant for the
    // rows.
    if (state.record.isLoading() || state.saving) {
        auto *veil = new QWidget;
        veil->setObjectName(QStringLiteral("creator-homepage-settings-veil"));
        veil->setAttribute(Qt::WA_StyledBackground);
        veil->setStyleSheet(QStringLiteral("#creator-homepage-settings-veil { background: %1; }").arg(nuvoCssColor(s.busyVeil)));
        auto *centre = new QVBoxLayout(veil);
        centre->addWidget(new NuvoSpinner(s.iconSize * 2, 2, s.card), 0, Qt::AlignCenter);
        stack->addWidget(veil, 0, 0);
    }
    return frame;
}

// The view model drives the picking and calls back with the picture and ratio when it needs them
// cropped. The callback opens the crop page and returns its result, or nullopt if there is none.
QCoro::Task<void> CreatorHomepageSettingsPage::pickCover()
{
    const QPointer<CreatorHomepageSettingsPage> self(this);
    const QPointer<RouteNavigator> navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    // The callback can run after the page is gone, so it captures QPointers instead of this.
    // Captures belong to the lambda object, not to the coroutine's frame; here they are read only
    // before the wait, while picture and ratio are parameters and live in the frame.
    auto picking = m_viewModel->pickCover(this, [self, navigator](QByteArray picture, QString ratio) -> QCoro::Task<std::optional<CroppedCover>> {
        if (!self)
            co_return std::nullopt;
        if (!navigator)
            co_return std::nullopt;
        // Not through the push guard: the picking flag already keeps this to one crop page at a time, and the
        // guard of the navigator stays taken while the page that pushed this one is open.
        auto pushing = navigator->push(QString::fromLatin1(CoverCropPage::kLocation),
            QVariant::fromValue(CoverCropRequest { std::move(picture), std::move(ratio) }));
        const QVariant result = co_await std::move(pushing);
        // A crop page that closes without a cover gives a value that does not convert, such as an
        // invalid QVariant. This counts as no picture.
        if (!result.canConvert<CroppedCover>())
            co_return std::nullopt;
        co_return result.value<CroppedCover>();
    });
    // Nothing follows the wait, so the page may be gone by then.
    co_await std::move(picking);
}

// Opens the sheet on the works of the current draft, not on those last saved, so repeated edits
// build on each other.
QCoro::Task<void> CreatorHomepageSettingsPage::editWorks()
{
    if (m_guard.modalOpen())
        co_return;
    const QPointer<CreatorHomepageSettingsPage> self(this);
    m_guard.setModalOpen(true);
    auto editing = PinnedWorksSheet::edit(this, m_container, m_viewModel->state().works);
    const std::optional<QList<CreatorFeaturedWork>> works = co_await std::move(editing);
    // The sheet may end because the page was destroyed, so the flag and the view model are out of
    // reach until this check has passed.
    if (!self)
        co_return;
    m_guard.setModalOpen(false);
    // Nullopt means no result and keeps the draft. An empty list is a result: it reaches
    // setWorks() and leaves no pinned works.
    if (works)
        m_viewModel->setWorks(*works);
}

// Follows the same steps as editWorks(): check and set the flag, wait, check the page, clear the
// flag, then store a result if there is one.
QCoro::Task<void> CreatorHomepageSettingsPage::editSocialLinks()
{
    if (m_guard.modalOpen())
        co_return;
    const QPointer<CreatorHomepageSettingsPage> self(this);
    m_guard.setModalOpen(true);
    auto editing = SocialLinksSheet::edit(this, m_viewModel->state().links());
    const std::optional<CreatorSocialLinks> links = co_await std::move(editing);
    if (!self)
        co_return;
    m_guard.setModalOpen(false);
    if (links)
        m_viewModel->setLinks(*links);
}

// Lets the user choose among the record's communities. The ids travel through the sheet as strings
// and are turned back into numbers afterwards.
QCoro::Task<void> CreatorHomepageSettingsPage::chooseEntryCommunity()
{
    // This reference is used only before the wait. The state can change while the sheet is open,
    // so it must not be read after it.
    const CreatorHomepageSettingsEditorState &state = m_viewModel->state();
    if (m_guard.modalOpen() || !state.entryCommunityChoosable())
        co_return;
    MineChoiceSheetOptions options;
    options.title = QStringLiteral("选择主页入口社区");
    options.initial = state.entryCommunityId ? QString::number(*state.entryCommunityId) : QString();
    // The record is read without a check, so entryCommunityChoosable() must be true only when
    // there is one.
    for (const CreatorHomepageCommunityOption &option : state.record.maybeValue()->availableCommunities)
        options.choices << qMakePair(QString::number(option.id), option.name);
    options.rowKeyPrefix = QStringLiteral("entry-community-");
    options.sheetKey = QStringLiteral("entry-community");
    const QPointer<CreatorHomepageSettingsPage> self(this);
    m_guard.setModalOpen(true);
    auto choosing = MineChoiceSheet::choose(this, std::move(options));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!self)
        co_return;
    m_guard.setModalOpen(false);
    // "42" gives 42 and is stored. A dismissed sheet leaves ok false, and so does text that is not
    // a number; both keep the current community, as does an id of zero or less.
    bool ok = false;
    const qint64 id = chosen ? chosen->toLongLong(&ok) : 0;
    if (ok && id > 0)
        m_viewModel->setEntryCommunity(id);
}

// Shows the creator's public page with the unsaved draft applied as its argument. It needs a
// loaded record with a positive creator id: id 7 opens "/creators/7".
QCoro::Task<void> CreatorHomepageSettingsPage::openPreview()
{
    const CreatorHomepageSettingsEditorState &state = m_viewModel->state();
    if (!state.record.hasValue() || state.record.maybeValue()->creatorId <= 0)
        co_return;
    const QString location = QStringLiteral("/creators/%1").arg(state.record.maybeValue()->creatorId);
    const QPointer<RouteNavigator> navigator = m_navigation ? m_navigation->navigatorOf(this) : nullptr;
    // Both checks come before the flag is set, so each early return leaves the flag as it was.
    if (!navigator || m_guard.modalOpen())
        co_return;
    const QPointer<CreatorHomepageSettingsPage> self(this);
    m_guard.setModalOpen(true);
    // The draft is put into the QVariant before the wait, so the state reference is not needed
    // afterwards. The result of the pushed page is ignored.
    auto pushing = navigator->push(location, QVariant::fromValue(state.previewDraft()));
    (void)co_await std::move(pushing);
    // The flag stays set as long as the preview is open, which keeps the sheets of this page
    // closed meanwhile.
    if (self)
        m_guard.setModalOpen(false);
}

// Passes on the guard's task, so the caller waits on the guard itself.
QCoro::Task<void> CreatorHomepageSettingsPage::requestClose()
{
    return m_guard.requestClose();
}

QCoro::Task<bool> CreatorHomepageSettingsPage::mayLeave()
{
    return m_guard.mayLeave();
}

// Keys the guard does not handle get the default treatment of QWidget.
void CreatorHomepageSettingsPage::keyPressEvent(QKeyEvent *event)
{
    if (!m_guard.handleKey(event))
        QWidget::keyPressEvent(event);
}
