/*
 * Shows the profile form and rebuilds its whole content from every state the view model delivers.
 * A tap on a row starts a coroutine that opens a sheet through the guarded navigation and hands a
 * confirmed value to the view model's draft; the save action then asks the view model to store it.
 * The CoBo ID is the exception, with its own sheet and a session key that ties the result to the
 * session it began in. Because the page can be destroyed while a sheet or a load is pending, each
 * coroutine holds a guarded pointer and checks it after every await. Once a state reports the save
 * as done, the page closes itself a single time.
 */
#include "pages/mine/edit_profile_page.h"

#include "async/fire_and_forget.h"
#include "components/common/nuvo_app_bar_text_action.h"
#include "components/common/nuvo_icons.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_network_image.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/birthday_picker_sheet.h"
#include "components/mine/china_region_picker_sheet.h"
#include "components/mine/mine_choice_sheet.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_detail_scaffold.h"
#include "components/mine/mine_setting_row.h"
#include "components/mine/profile_loading_state.h"
#include "components/mine/profile_text_edit_sheet.h"
#include "constants/theme/nuvo_css.h"
#include "pages/mine/cobo_id_sheet.h"
#include "platform/session/session_identity.h"
#include "utils/guarded_navigation.h"
#include "utils/page_navigation.h"
#include "utils/text.h"
#include "viewmodels/mine/edit_profile_view_model.h"
#include "viewmodels/mine/mine_profile_rules.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The round avatar of the header: the picture just uploaded, else the profile's, under a veil with a camera.
class EditProfileAvatarButton final : public QPushButton {
public:
    // Picks one picture source: the preview bytes if they decode, else the address, loaded by a
    // child widget. With neither, paintEvent() leaves the plain ground colour under the veil and
    // camera.
    EditProfileAvatarButton(const QByteArray &preview, const QString &url, bool uploading)
        : m_uploading(uploading)
    {
        const MineStyle &style = MineStyle::standard();
        setObjectName(QStringLiteral("edit-profile-avatar-header"));
        setAccessibleName(QStringLiteral("更换头像"));
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(style.account.avatarHeaderHeight);
        if (!preview.isEmpty())
            m_preview.loadFromData(preview);
        if (m_preview.isNull() && !url.isEmpty()) {
            NuvoNetworkImageOptions options;
            options.fit = NuvoBoxFit::Cover;
            options.cacheWidth = 256;
            options.cacheHeight = 256;
            options.maxDiskWidth = 512;
            options.maxDiskHeight = 512;
            m_image = new NuvoNetworkImage(options, this);
            // The image lies on top of the button and would otherwise take the clicks meant for
            // it.
            m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_image->setFixedSize(style.account.avatarSize, style.account.avatarSize);
            m_image->setUrl(url);
        }
    }

protected:
    // The button has no final width at construction, so the child image is placed here. It paints
    // itself and is not subject to the clip path in paintEvent(), so it needs a round mask of its
    // own.
    void resizeEvent(QResizeEvent *event) override
    {
        QPushButton::resizeEvent(event);
        if (m_image)
            m_image->move(circle().topLeft());
        if (m_image) {
            QPainterPath path;
            path.addEllipse(QRectF(0, 0, m_image->width(), m_image->height()));
            m_image->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }
    // Paints background, round picture, veil and caption in that order. A child widget is drawn
    // after its parent and would cover the veil and camera, so they are painted only when there is
    // no image child.
    void paintEvent(QPaintEvent *) override
    {
        const MineStyle &style = MineStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), style.surface);
        const QRect round = circle();
        QPainterPath path;
        path.addEllipse(QRectF(round));
        painter.setClipPath(path);
        painter.fillRect(round, style.account.avatarGround);
        if (!m_preview.isNull())
            painter.drawPixmap(round, m_preview.scaled(round.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        // The caption lies below the circle and would be cut away if the clip stayed on.
        painter.setClipping(false);
        if (!m_image) {
            painter.fillPath(path, style.account.veil);
            NuvoIcons::paint(painter, NuvoIconShape::Camera, QRectF(round).adjusted(26, 26, -26, -26), style.surface);
        }
        painter.setPen(style.muted);
        painter.setFont(style.account.caption.font);
        painter.drawText(QRect(0, round.bottom() + style.account.avatarCaptionGap, width(), style.account.rowInset * 2), Qt::AlignHCenter | Qt::AlignTop,
            m_uploading ? QStringLiteral("正在上传…") : QStringLiteral("选择图片文件"));
    }

private:
    // The one source of the avatar's place for both the child image and the painting, so the two
    // coincide. It is centred and then raised by the caption gap: a width of 400, a height of 160,
    // a size of 100 and a gap of 8 give x 150 and y 22.
    [[nodiscard]] QRect circle() const
    {
        const MineStyle &style = MineStyle::standard();
        const int size = style.account.avatarSize;
        return QRect((width() - size) / 2, (height() - size) / 2 - style.account.avatarCaptionGap, size, size);
    }

    QPixmap m_preview;
    NuvoNetworkImage *m_image = nullptr;
    bool m_uploading;
};

// An empty onTap makes a row that only displays, and it loses its arrow even if chevron is true.
// Callers use this to close a row for a while.
QWidget *editProfileRow(const QString &label, const QString &value, std::function<void()> onTap, bool chevron, const QString &key)
{
    MineSettingRowOptions options;
    options.title = label;
    options.value = value;
    options.onTap = std::move(onTap);
    // Tests options.onTap because the parameter itself has been moved from above.
    options.showChevron = chevron && static_cast<bool>(options.onTap);
    options.key = key;
    return new MineSettingRow(std::move(options));
}

// Puts the rows into one box with a hairline between neighbours: seven rows get six lines. The box
// takes the rows into its layout and so becomes their parent.
QWidget *editProfileRows(const QList<QWidget *> &rows)
{
    const MineStyle &style = MineStyle::standard();
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("edit-profile-form"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The id selector limits the borders to the box; a bare rule would be inherited by the rows
    // inside.
    box->setStyleSheet(QStringLiteral("#edit-profile-form { background: %1; border-top: 1px solid %2; border-bottom: 1px solid %2; }")
                           .arg(nuvoCssColor(style.surface), nuvoCssColor(style.hairline)));
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        layout->addWidget(rows.at(i));
        if (i + 1 < rows.size()) {
            auto *line = new QWidget;
            line->setFixedHeight(1);
            line->setAttribute(Qt::WA_StyledBackground);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(nuvoCssColor(style.hairline)));
            layout->addWidget(line);
        }
    }
    return box;
}

} // namespace

EditProfilePage::EditProfilePage(
    std::unique_ptr<EditProfileViewModel> viewModel, QPointer<PageNavigation> navigation, QWidget *parent)
    : QWidget(parent)
    , m_navigation(std::move(navigation))
    , m_viewModel(std::move(viewModel))
{
    auto *body = new QWidget;
    m_host = new QVBoxLayout(body);
    m_host->setContentsMargins(0, 0, 0, 0);
    m_save = new NuvoAppBarTextAction(QStringLiteral("保存"));
    m_save->setObjectName(QStringLiteral("edit-profile-save"));
    EditProfileViewModel *model = m_viewModel.get();
    // The model is the connection's context, so the raw pointer in the lambda is not used after
    // the model is gone.
    connect(m_save, &QPushButton::clicked, model, [model] { fireAndForget(model->save()); });
    MineDetailScaffoldOptions options;
    options.title = QStringLiteral("编辑个人资料");
    options.body = body;
    options.action = m_save;
    options.actionInset = QMargins(0, 0, MineStyle::standard().account.rowInset, 0);
    options.key = QStringLiteral("edit-profile-page");
    auto *scaffold = MineDetailScaffold::on(this, std::move(options));
    scaffold->setBackAction([this] {
        if (m_navigation)
            m_navigation->leave(this);
    });
    // Comes last because render() uses m_save and m_host, which must exist should a state arrive
    // at once.
    model->subscribe(this, [this](const EditProfileState &state) { render(state); });
}

EditProfilePage::~EditProfilePage() = default;

// Handles the toast, the save action and closing before it touches the content, so a state that
// closes the page does not build a form first.
void EditProfilePage::render(const EditProfileState &state)
{
    // States arrive repeatedly with the same toast in them. Comparing serials shows each one once,
    // and still shows a new toast whose text equals the last.
    if (state.toastSerial != m_shownToast) {
        m_shownToast = state.toastSerial;
        NuvoToast::show(this, state.toast, state.toastSuccess ? std::optional(NuvoToastType::Success) : std::nullopt);
    }
    m_save->setText(state.saving ? QStringLiteral("…") : QStringLiteral("保存"));
    m_save->setEnabled(state.profile.hasValue() && !state.saving);
    // The flag is set before the pop, so a further state with saved set, even one delivered during
    // the pop, cannot close a second page.
    if (state.saved && !m_closed) {
        m_closed = true;
        if (m_navigation)
            m_navigation->popIfCurrent(this);
        return;
    }
    QWidget *next = nullptr;
    if (!state.profile.hasValue()) {
        // Stands in both while the profile loads and after a failure; the error flag tells the two
        // apart, and a retry goes straight to the view model.
        auto *loading = new ProfileLoadingState(state.profile.hasError());
        connect(loading, &ProfileLoadingState::retryRequested, m_viewModel.get(), &EditProfileViewModel::retryProfile);
        next = loading;
    } else {
        next = buildForm(state);
    }
    // The old content is taken out and hidden first, so the two never show together. Deletion is
    // deferred because this render may have been set off by a signal from a widget inside that
    // content, whose handler still has to return.
    if (m_content) {
        m_host->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = next;
    m_host->addWidget(next);
}

// Requires a loaded profile, since maybeValue() is dereferenced unchecked; render() calls it only
// after hasValue(). The values shown come from the draft, so unsaved edits survive the rebuild,
// while the CoBo ID comes from the profile.
QWidget *EditProfilePage::buildForm(const EditProfileState &state)
{
    const MineStyle &style = MineStyle::standard();
    const MineProfile &profile = *state.profile.maybeValue();
    const EditProfileDraft &draft = state.draft;
    // Turns a member coroutine into a tap handler. It captures this, which holds because the rows
    // are descendants of the page and go with it.
    const auto run = [this](QCoro::Task<void> (EditProfilePage::*action)()) {
        return [this, action] { fireAndForget((this->*action)()); };
    };
    const QString bio = Text::trim(draft.bio);
    QString region = QStringLiteral("未设置");
    // Loading takes precedence over a region already chosen, so the row shows that the tap is
    // being answered.
    if (state.loadingRegions)
        region = QStringLiteral("加载中…");
    else if (draft.region)
        region = draft.region->displayName();
    QString occupation = draft.occupationName.value_or(QStringLiteral("未设置"));
    if (state.loadingOccupations)
        occupation = QStringLiteral("加载中…");
    // The CoBo row gets an empty handler during a save, and the region and occupation rows get one
    // while their lists load. A second tap therefore cannot start another load, and the arrow
    // disappears for that time.
    QList<QWidget *> rows {
        editProfileRow(QStringLiteral("昵称"), draft.nickname, run(&EditProfilePage::editNickname), true, QStringLiteral("edit-profile-row-nickname")),
        // The CoBo ID changes through its own sheet, at once and not through the save.
        editProfileRow(QStringLiteral("CoBo 号"), profile.coboId, state.saving ? std::function<void()>() : run(&EditProfilePage::editCoboId),
            true, QStringLiteral("edit-profile-row-cobo-id")),
        editProfileRow(QStringLiteral("简介"), bio.isEmpty() ? QStringLiteral("未填写") : bio, run(&EditProfilePage::editBio), true,
            QStringLiteral("edit-profile-row-bio")),
        editProfileRow(QStringLiteral("性别"), MineProfileRules::genderLabel(draft.gender), run(&EditProfilePage::selectGender), true,
            QStringLiteral("edit-profile-row-gender")),
        editProfileRow(QStringLiteral("生日"), draft.birthday ? MineProfileRules::dateValue(*draft.birthday) : QStringLiteral("未设置"),
            run(&EditProfilePage::selectBirthday), true, QStringLiteral("edit-profile-row-birthday")),
        editProfileRow(QStringLiteral("地区"), region, state.loadingRegions ? std::function<void()>() : run(&EditProfilePage::selectRegion),
            true, QStringLiteral("edit-profile-row-region")),
        editProfileRow(QStringLiteral("职业"), occupation,
            state.loadingOccupations ? std::function<void()>() : run(&EditProfilePage::selectOccupation), true,
            QStringLiteral("edit-profile-row-occupation")),
    };
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildAvatarHeader(state));
    layout->addWidget(editProfileRows(rows));
    if (profile.creatorStatus == QLatin1String("active")) {
        layout->addSpacing(style.account.rowInset);
        layout->addWidget(buildCreatorSection(state));
        layout->addSpacing(style.account.rowInset + style.account.rowGap - 4);
    }
    // Keeps the rows at the top when the form is shorter than the viewport.
    layout->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidget(column);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    return scroll;
}

// Needs a loaded profile, as buildForm() does. With a new preview in the draft the address is
// passed as empty, so the previous picture is not loaded beside it.
QWidget *EditProfilePage::buildAvatarHeader(const EditProfileState &state)
{
    const MineProfile &profile = *state.profile.maybeValue();
    auto *button = new EditProfileAvatarButton(state.draft.newAvatarPreview.value_or(QByteArray()),
        state.draft.newAvatarPreview ? QString() : profile.avatarUrl.value_or(QString()), state.uploading);
    button->setEnabled(m_viewModel->avatarEnabled());
    EditProfileViewModel *model = m_viewModel.get();
    // The page and not the button is passed on, because a render during the choice or upload
    // replaces the button while the page stays.
    connect(button, &QPushButton::clicked, this, [this, model] { fireAndForget(model->chooseAvatar(this)); });
    return button;
}

// Reuses the form's row box with empty handlers, so these rows can be read but not tapped.
// buildForm() adds the section only for profiles whose creator status is "active".
QWidget *EditProfilePage::buildCreatorSection(const EditProfileState &state)
{
    const MineStyle &style = MineStyle::standard();
    const MineProfile &profile = *state.profile.maybeValue();
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("edit-profile-creator-section"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *heading = new NuvoLabel(QStringLiteral("UP主创作信息"));
    heading->setFont(style.account.sectionLabel.font);
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(nuvoCssColor(style.muted)));
    heading->setContentsMargins(style.account.rowInset, 0, style.account.rowInset, style.account.rowGap / 2);
    layout->addWidget(heading);
    layout->addWidget(editProfileRows({
        editProfileRow(QStringLiteral("认证名称"), state.certificationName, {}, false,
            QStringLiteral("edit-profile-row-certification-name")),
        editProfileRow(QStringLiteral("UP主等级"), MineProfileRules::creatorLevelLabel(profile.creatorLevel), {}, false,
            QStringLiteral("edit-profile-row-creator-level")),
        editProfileRow(QStringLiteral("个人标签"), MineProfileRules::personalTags(profile.interests), {}, false,
            QStringLiteral("edit-profile-row-creator-tags")),
    }));
    return section;
}

// The pattern the other editors follow: copy what the sheet needs, open it through the guarded
// modal, then check the page before writing the result.
QCoro::Task<void> EditProfilePage::editNickname()
{
    const QPointer<EditProfilePage> self(this);
    ProfileTextEditOptions options { QStringLiteral("修改昵称"), m_viewModel->state().draft.nickname, 20,
        QStringLiteral("请输入昵称"), true, false, std::nullopt };
    auto editing = GuardedNavigation::runGuardedModal(
        navigator(), [self, options]() { return ProfileTextEditSheet::edit(self, options); });
    const auto text = co_await std::move(editing);
    // The result has two layers: the outer optional comes from the guarded modal and the inner one
    // from the sheet. Both must hold a value, so a cancelled edit leaves the draft as it was.
    // After the await the page is reached only through self, since this may no longer exist.
    if (self && text && *text)
        self->m_viewModel->setNickname(**text);
}

QCoro::Task<void> EditProfilePage::editCoboId()
{
    const QPointer<EditProfilePage> self(this);
    // Taken before the sheet opens and given back with the result, so a change is tied to the
    // session it was started in and not to whichever is current when the sheet closes.
    const SessionIdentity key = m_viewModel->coboIdSessionKey();
    // Tests the page before asking its view model, so the callback may still be called after the
    // page is destroyed and then answers false.
    auto isActive = [self, key] { return self && self->m_viewModel->isCoboIdSessionCurrent(key); };
    auto showing = GuardedNavigation::runGuardedModal(navigator(), [self, isActive]() {
        return showCoboIdSheet(self, [self, isActive](CoboIdSheetViewModel::Confirm confirm) {
            return self->m_viewModel->makeCoboIdSheet(isActive, std::move(confirm));
        });
    });
    const auto changed = co_await std::move(showing);
    if (self && changed && *changed)
        self->m_viewModel->applyCoboId(**changed, key);
}

// The editor starts from the draft text as it stands, while the row in the form shows it trimmed.
QCoro::Task<void> EditProfilePage::editBio()
{
    const QPointer<EditProfilePage> self(this);
    ProfileTextEditOptions options { QStringLiteral("修改简介"), m_viewModel->state().draft.bio, 240,
        QStringLiteral("介绍一下自己"), false, true, MineStyle::standard().account.warmOutline };
    auto editing = GuardedNavigation::runGuardedModal(
        navigator(), [self, options]() { return ProfileTextEditSheet::edit(self, options); });
    const auto text = co_await std::move(editing);
    if (self && text && *text)
        self->m_viewModel->setBio(**text);
}

// The sheet works with pairs of code and label; the code is what comes back and goes into the
// draft, and the form turns it into a label again through genderLabel().
QCoro::Task<void> EditProfilePage::selectGender()
{
    const QPointer<EditProfilePage> self(this);
    const QString current = m_viewModel->state().draft.gender;
    auto choosing = GuardedNavigation::runGuardedModal(navigator(), [self, current]() {
        MineChoiceSheetOptions options;
        options.title = QStringLiteral("选择性别");
        options.initial = current;
        options.choices = { { QStringLiteral("male"), QStringLiteral("男") },
            { QStringLiteral("female"), QStringLiteral("女") }, { QStringLiteral("unknown"), QStringLiteral("保密") } };
        return MineChoiceSheet::choose(self, std::move(options));
    });
    const auto code = co_await std::move(choosing);
    if (self && code && *code)
        self->m_viewModel->setGender(**code);
}

QCoro::Task<void> EditProfilePage::selectBirthday()
{
    const QPointer<EditProfilePage> self(this);
    const QDate today = QDate::currentDate();
    // With no birthday set the picker starts twenty years back. The day is capped by the length of
    // the target month, since an impossible date would be invalid: 29 February 2024 keeps day 29
    // in 2004, but 29 February 2120 becomes 28 February 2100.
    const QDate fallback(today.year() - 20, today.month(), std::min(today.day(), QDate(today.year() - 20, today.month(), 1).daysInMonth()));
    // A stored birthday goes through the same clamp as the fallback, so the picker's start is
    // derived from one rule in both cases. The same today is used for the clamp and the picker,
    // even if midnight passes in between.
    const QDate start = MineProfileRules::clampDate(
        m_viewModel->state().draft.birthday.value_or(fallback), today, MineProfileRules::earliestBirthday());
    auto picking = GuardedNavigation::runGuardedModal(
        navigator(), [self, start, today]() { return BirthdayPickerSheet::pick(self, start, today); });
    const auto date = co_await std::move(picking);
    if (self && date && *date)
        self->m_viewModel->setBirthday(**date);
}

// Has two waits, first for the catalogue and then for the sheet, and the page can vanish in
// either, so self is checked after both. Without a catalogue it ends without opening a sheet.
QCoro::Task<void> EditProfilePage::selectRegion()
{
    const QPointer<EditProfilePage> self(this);
    auto loading = m_viewModel->regionCatalog();
    const std::optional<ChinaRegionCatalog> catalog = co_await std::move(loading);
    if (!self || !catalog)
        co_return;
    // Read after the load and not before, so the picker starts from the region the draft holds at
    // that moment.
    const std::optional<MineRegion> current = self->m_viewModel->state().draft.region;
    auto picking = GuardedNavigation::runGuardedModal(self->navigator(),
        [self, catalog, current]() { return ChinaRegionPickerSheet::pick(self, *catalog, current); });
    const auto region = co_await std::move(picking);
    if (self && region && *region)
        self->m_viewModel->setRegion(**region);
}

// Loads the options first, as selectRegion() does, then merges them into a list with unique codes
// for the choice sheet.
QCoro::Task<void> EditProfilePage::selectOccupation()
{
    const QPointer<EditProfilePage> self(this);
    auto loading = m_viewModel->occupationOptions();
    const std::optional<QList<MineOccupationOption>> options = co_await std::move(loading);
    if (!self || !options)
        co_return;
    // A repeated code keeps its first place and takes the later name.
    QList<QPair<QString, QString>> choices;
    for (const MineOccupationOption &option : *options) {
        // For the options (1, A), (2, B), (1, C) the list becomes (1, C), (2, B). The search is
        // linear per option, which keeps the order of first appearance without a second container.
        auto found = std::find_if(choices.begin(), choices.end(), [&](const auto &choice) { return choice.first == option.code; });
        if (found == choices.end())
            choices.append({ option.code, option.name });
        else
            found->second = option.name;
    }
    const QString current = self->m_viewModel->state().draft.occupationCode.value_or(QString());
    auto choosing = GuardedNavigation::runGuardedModal(self->navigator(), [self, current, choices]() {
        MineChoiceSheetOptions sheet;
        sheet.title = QStringLiteral("选择职业");
        sheet.initial = current;
        sheet.choices = choices;
        sheet.scrolling = true;
        sheet.listKey = QStringLiteral("occupation-options-list");
        return MineChoiceSheet::choose(self, std::move(sheet));
    });
    const auto code = co_await std::move(choosing);
    if (!self || !code || !*code)
        co_return;
    // The sheet returns only the code, so the name is looked up in the same merged list and
    // matches what was shown. It stays empty if the code is not among the choices.
    std::optional<QString> name;
    for (const auto &choice : choices) {
        if (choice.first == **code)
            name = choice.second;
    }
    self->m_viewModel->setOccupation(**code, name);
}

// Looked up on each call and not stored, and null once the navigation is gone. Coroutines that
// have already awaited must call it through self.
RouteNavigator *EditProfilePage::navigator() const
{
    return m_navigation ? m_navigation->navigatorOf(this) : nullptr;
}
