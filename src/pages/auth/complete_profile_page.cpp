/*
 * Builds the avatar and nickname form and runs its asynchronous work: restoring the draft,
 * uploading a picked avatar, and moving on to the interests page. The draft lives in the
 * onboarding view model; a change there, a text edit or a busy change ends in render(), which
 * rewrites the controls. Each operation holds the busy flag while it runs. The page may be
 * destroyed while a coroutine waits, so a QPointer is tested before members are touched again.
 */
#include "pages/auth/complete_profile_page.h"

#include "api/client/api_exception.h"
#include "async/fire_and_forget.h"
#include "components/auth/auth_primary_button.h"
#include "components/auth/auth_style.h"
#include "components/auth/onboarding_logout_button.h"
#include "components/auth/onboarding_progress_bar.h"
#include "components/common/nuvo_text_label.h"
#include "components/common/nuvo_toast.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/auth/auth_form_fields.h"
#include "pages/auth/avatar_picker_tile.h"
#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "providers/provider_container.h"
#include "stores/onboarding/onboarding_providers.h"
#include "utils/guarded_navigation.h"
#include "utils/text.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Both limits go only into the request of pickWithPlatformPicker(); a picker set with
// setImagePicker() does not receive them.
constexpr int kPickedImageMaxSide = 1024;
constexpr int kPickedImageQuality = 88;

} // namespace

// Creates the controls from top to bottom, connects them, and calls render() last because it
// writes to the tile, the counter and the buttons, which must exist by then.
CompleteProfilePage::CompleteProfilePage(
    ProviderContainer &container, std::shared_ptr<OnboardingLogoutViewModel> logout, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_picker([this](QWidget *parent) { return pickWithPlatformPicker(parent); })
{
    const AuthStyle &style = AuthStyle::standard();
    setObjectName(QStringLiteral("complete-profile"));
    QVBoxLayout *column = AuthFormFields::onboardingColumn(this);
    m_progress = new OnboardingProgressBar(1, this);
    column->addWidget(m_progress, 0, Qt::AlignLeft);
    column->addSpacing(style.sectionGap);
    auto *title = nuvoTextLabel(QStringLiteral("完善资料"), style.title);
    column->addWidget(title);
    column->addSpacing(style.titleSubtitleGap);
    column->addWidget(nuvoTextLabel(QStringLiteral("让大家更好地认识你"), style.subtitle));
    column->addSpacing(style.sectionGap);

    m_avatar = new AvatarPickerTile(this);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    m_avatarText = new QPushButton(QStringLiteral("上传头像"), this);
    NuvoTheme::setButtonKind(m_avatarText, NuvoButtonKind::Text);
    column->addWidget(m_avatarText, 0, Qt::AlignHCenter);
    column->addSpacing(style.sectionGap);

    column->addWidget(nuvoTextLabel(QStringLiteral("你的昵称"), style.sectionLabel));
    column->addSpacing(style.labelGap);
    auto *fieldRow = new QHBoxLayout;
    m_nickname = new QLineEdit(this);
    m_nickname->setObjectName(QStringLiteral("complete-profile-nickname"));
    m_nickname->setPlaceholderText(QStringLiteral("请输入昵称"));
    m_nickname->setStyleSheet(style.lineEditStyleSheet(false));
    fieldRow->addWidget(m_nickname, 1);
    m_counter = nuvoTextLabel(QString(), style.counter);
    m_counter->setObjectName(QStringLiteral("complete-profile-nickname-counter"));
    m_counter->setWordWrap(false);
    fieldRow->addWidget(m_counter);
    column->addLayout(fieldRow);
    column->addStretch(1);

    m_next = new AuthPrimaryButton(QStringLiteral("下一步"), this);
    m_next->setObjectName(QStringLiteral("complete-profile-next"));
    column->addWidget(m_next);

    // The cut comes first so that render() counts the text that remains.
    connect(m_nickname, &QLineEdit::textChanged, this, [this] {
        limitNickname();
        render();
    });
    const auto pick = [this] { fireAndForget(pickAvatar()); };
    connect(m_avatar, &QAbstractButton::clicked, this, pick);
    connect(m_avatarText, &QPushButton::clicked, this, pick);
    connect(m_next, &QAbstractButton::clicked, this, [this] { fireAndForget(next()); });
    m_container.listen(this, onboardingViewModelProvider, [this](const auto &...) { render(); });
    // Outside the column: it floats over the page's top right corner.
    m_logout = new OnboardingLogoutButton(std::move(logout), this);
    render();
}

CompleteProfilePage::~CompleteProfilePage() = default;

// Judges by the ending alone: "Me.PNG" gives image/png, while "photo.heic" or a name without an
// ending falls through to image/jpeg.
QString CompleteProfilePage::mimeType(const QString &fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".png")))
        return QStringLiteral("image/png");
    if (lower.endsWith(QLatin1String(".webp")))
        return QStringLiteral("image/webp");
    return QStringLiteral("image/jpeg");
}

void CompleteProfilePage::setImageLoader(ImageLoader *loader)
{
    m_avatar->setImageLoader(loader);
}

void CompleteProfilePage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeLogoutButton();
    // A later show must not restore again, as restore() would replace the typed nickname with the
    // draft's.
    if (m_restoreStarted)
        return;
    // Set before the timer fires, so another show in between queues no second restore. The timer
    // drops the call if the page is destroyed first.
    m_restoreStarted = true;
    // After the first frame, as the page is then on screen.
    QTimer::singleShot(0, this, [this] { fireAndForget(restore()); });
}

void CompleteProfilePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeLogoutButton();
}

void CompleteProfilePage::placeLogoutButton()
{
    const QSize size = m_logout->sizeHint();
    // With a width of 400, a side margin of 24 and a button 60 wide, x is 316. On a very narrow
    // page it turns negative and is raised to 0 below.
    const int x = width() - AuthStyle::standard().onboardingSideMargin - size.width();
    // Centres the button on the progress bar: a bar centre at 20 and a button 50 high give -5,
    // which becomes 0 so the top is not cut off.
    const int y = std::max(0, m_progress->geometry().center().y() - size.height() / 2);
    m_logout->setGeometry(QRect(QPoint(std::max(0, x), y), size));
    m_logout->raise();
}

void CompleteProfilePage::setBusy(bool busy)
{
    m_busy = busy;
    render();
}

void CompleteProfilePage::limitNickname()
{
    const QString text = m_nickname->text();
    // Counts graphemes, so an emoji made of several UTF-16 units counts once; of 14 graphemes the
    // first 12 stay.
    if (Text::graphemeLength(text) <= kNicknameLimit)
        return;
    // Without the blocker setText() would emit textChanged and re-enter the handler that called
    // this method. That handler calls render() next, so the counter still follows.
    const QSignalBlocker blocker(m_nickname);
    m_nickname->setText(Text::truncateGraphemes(text, kNicknameLimit));
}

void CompleteProfilePage::render()
{
    const OnboardingDraft draft = m_container.read(onboardingViewModelProvider);
    m_avatar->setContent(draft.avatarBytes, draft.avatarUrl.value_or(QString()), m_busy);
    m_avatar->setAccessibleName(draft.avatarBytes ? QStringLiteral("更换头像") : QStringLiteral("上传头像"));
    m_avatar->setEnabled(!m_busy);
    m_avatarText->setEnabled(!m_busy);
    m_avatarText->setText(m_busy ? QStringLiteral("上传中…") : QStringLiteral("上传头像"));
    m_counter->setText(QStringLiteral("%1/%2").arg(Text::graphemeLength(m_nickname->text())).arg(kNicknameLimit));
    // An empty nickname does not disable the button; next() answers it with a toast.
    m_next->setActionEnabled(!m_busy);
}

QCoro::Task<void> CompleteProfilePage::restore()
{
    QPointer<CompleteProfilePage> self(this);
    setBusy(true);
    try {
        const auto model = m_container.read(onboardingViewModelProvider.notifier());
        auto initializing = model->initialize();
        co_await std::move(initializing);
        if (!self)
            co_return;
        // A changed text passes through textChanged, so a stored nickname above the limit is cut
        // here too. A draft without one empties the field.
        m_nickname->setText(m_container.read(onboardingViewModelProvider).nickname.value_or(QString()));
    } catch (...) {
        if (self)
            NuvoToast::show(this, QStringLiteral("头像草稿读取失败，请重试"));
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> CompleteProfilePage::pickAvatar()
{
    // A QCoro task runs at once up to its first wait, so busy is set before the click handler
    // returns and a second click stops here.
    if (m_busy)
        co_return;
    QPointer<CompleteProfilePage> self(this);
    setBusy(true);
    try {
        // The copy lives in the coroutine frame, so replacing m_picker or destroying the page
        // during the wait does not destroy the callable and its captures.
        const auto picker = m_picker;
        auto picking = picker(this);
        const std::optional<PickedImage> picked = co_await std::move(picking);
        if (!self)
            co_return;
        // An empty result uploads nothing and shows no toast.
        if (picked) {
            const QString type = picked->mimeType.isEmpty() ? mimeType(picked->fileName) : picked->mimeType;
            const auto model = m_container.read(onboardingViewModelProvider.notifier());
            auto uploading = model->uploadAvatar(picked->bytes, picked->fileName, type);
            co_await std::move(uploading);
        }
    } catch (const ApiException &error) {
        if (self)
            NuvoToast::show(this, error.message());
    } catch (...) {
        if (self)
            NuvoToast::show(this, QStringLiteral("头像上传失败，请重试"));
    }
    // Reached after success, an empty pick and a failure alike, so the controls unlock in each
    // case.
    if (self)
        setBusy(false);
}

QCoro::Task<void> CompleteProfilePage::next()
{
    if (m_busy)
        co_return;
    // Blanks alone count as empty. The check precedes setBusy(), so a refusal has no flag to
    // reset.
    const QString nickname = Text::trim(m_nickname->text());
    if (nickname.isEmpty()) {
        NuvoToast::show(this, QStringLiteral("请输入昵称"));
        co_return;
    }
    QPointer<CompleteProfilePage> self(this);
    setBusy(true);
    try {
        const auto model = m_container.read(onboardingViewModelProvider.notifier());
        // Awaited before updateProfile() so that the nickname is written after initialization, not
        // before it.
        auto initializing = model->initialize();
        co_await std::move(initializing);
        if (!self)
            co_return;
        model->updateProfile(nickname);
        // If this throws, the push below is skipped and the user stays on the page with a toast.
        auto uploading = model->ensureAvatarUploaded();
        co_await std::move(uploading);
        // Without a lookup no page is pushed; calling an empty std::function would throw and end
        // in the failure toast below.
        if (self && m_navigatorOf) {
            QPointer<RouteNavigator> navigator = m_navigatorOf(this);
            // The interest page is pushed on top; this page waits below it unchanged.
            fireAndForget(GuardedNavigation::pushGuarded(navigator, QStringLiteral("/onboarding/interests")));
        }
    } catch (const ApiException &error) {
        if (self)
            NuvoToast::show(this, error.message());
    } catch (...) {
        if (self)
            NuvoToast::show(this, QStringLiteral("头像上传或保存失败，请重试"));
    }
    if (self)
        setBusy(false);
}

// Reads members only before the wait: there is no QPointer check here, so code after co_await must
// keep to locals.
QCoro::Task<std::optional<PickedImage>> CompleteProfilePage::pickWithPlatformPicker(QWidget *parent)
{
    ImagePickRequest request;
    request.limit = 1;
    request.imageQuality = kPickedImageQuality;
    request.maxSize = QSize(kPickedImageMaxSide, kPickedImageMaxSide);
    request.title = QStringLiteral("选择头像");
    request.nameFilter = QStringLiteral("图片 (*.png *.jpg *.jpeg *.webp)");
    const auto picker = m_container.read(imagePickerProvider);
    auto picking = picker->pickImages(parent, std::move(request));
    const QList<PickedImageFile> files = co_await std::move(picking);
    if (files.isEmpty())
        co_return std::nullopt;
    QByteArray bytes;
    try {
        bytes = files.front().readBytes();
    } catch (...) {
        // A file that cannot be read ends like an empty selection, quietly, and not in the upload
        // failure toast.
        co_return std::nullopt;
    }
    // Only a picture the client can decode becomes the avatar; the type follows the file name on this page.
    if (QImage::fromData(bytes).isNull())
        co_return std::nullopt;
    // The empty type makes pickAvatar() derive one from the file name through mimeType().
    co_return PickedImage { bytes, files.front().name, QString() };
}
