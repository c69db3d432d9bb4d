/*
 * Shows a profile's QR code with the nickname and an id that can be copied, and saves the picture
 * to a file. The dialog supplies the view model with two functions, one that renders the image and
 * one that asks for a location, and the view model runs the save. Its state comes back through
 * render(), which updates the button, and its messages appear as toasts. The view model is made
 * last in the constructor, once the widgets those functions use exist.
 */
#include "pages/mine/personal_qr_dialog.h"

#include "api/mine/mine_profile.h"
#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/mine/mine_style.h"
#include "components/mine/mine_identity_line.h"
#include "components/mine/personal_qr_image.h"
#include "constants/theme/nuvo_theme.h"
#include "pages/mine/mine_clipboard.h"
#include "services/im/qr_image_saver.h"
#include "services/im/save_location_chooser.h"
#include "utils/personal_qr_code.h"
#include "viewmodels/mine/personal_qr_view_model.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Encodes the profile's own QR code, or coboId when that is empty. A failure gives an empty
// payload instead of an exception, so the constructor can still build the dialog.
QString PersonalQrDialog::payloadOf(const MineProfile &profile)
{
    try {
        return personalQrPayload(profile.personalQrCode.isEmpty() ? profile.coboId : profile.personalQrCode);
    } catch (...) {
        return {};
    }
}

PersonalQrDialog::PersonalQrDialog(QWidget *anchor, const MineProfile &profile, const HolderMaker &makeHolder)
    : NuvoDialog(anchor)
{
    const MineStyle &s = MineStyle::standard();
    setObjectName(QStringLiteral("mine-personal-qr-dialog"));
    auto *content = new QWidget;
    content->setMaximumWidth(s.home.qrDialogMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.home.dialogPadding, s.home.dialogPadding, s.home.dialogPadding, s.home.dialogPadding);
    column->setSpacing(s.home.sectionGap);
    auto *title = new NuvoLabel(QStringLiteral("我的二维码"), content);
    title->setFont(s.home.dialogTitle.font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_image = new PersonalQrImage(payloadOf(profile), content);
    column->addWidget(m_image, 0, Qt::AlignHCenter);
    auto *nickname = new NuvoElidedLabel(content);
    nickname->setFont(s.home.cardTitle.font);
    nickname->setAlignment(Qt::AlignCenter);
    nickname->setFullText(profile.nickname);
    column->addWidget(nickname);
    auto *line = new MineIdentityLine(profile.coboId, QStringLiteral("mine-cobo-id-copy"), content);
    // The click handler needs its own copy, because profile is a reference that may be gone when
    // the user presses copy.
    const QString coboId = profile.coboId;
    connect(line, &MineIdentityLine::copyRequested, this, [this, coboId] { copyCoboId(this, coboId); });
    column->addWidget(line, 0, Qt::AlignHCenter);
    m_save = new QPushButton(QStringLiteral("另存为文件"), content);
    m_save->setObjectName(QStringLiteral("mine-personal-qr-save"));
    NuvoTheme::setButtonKind(m_save, NuvoButtonKind::Filled);
    column->addWidget(m_save);
    setContent(content);

    PersonalQrViewModel::Dependencies deps;
    // The render function is handed to the view model and waits before it draws, so it tracks the
    // image weakly.
    const QPointer<PersonalQrImage> image(m_image);
    deps.render = [image]() -> QCoro::Task<QByteArray> {
        // The end of the current frame, no longer: the area is drawn as the user sees it.
        Completer<void> frame;
        // A zero timer fires when control returns to the event loop, which lets the rest of the
        // current event finish before the image is drawn.
        QTimer::singleShot(0, [frame]() mutable { frame.complete(); });
        auto waiting = frame.future();
        co_await std::move(waiting);
        // Tested after the wait, since the dialog can be closed in between. The exception tells
        // the save that there is no picture, where an empty array could pass for one.
        if (!image)
            throw qrImageSaveError(QString::fromUtf16(PersonalQrViewModel::kRenderFailed));
        co_return image->renderPng();
    };
    deps.chooseLocation = nativeSaveLocationChooser(this, { QStringLiteral("png") });
    // Both dependencies must be set before this call, because they are moved into the holder. The
    // connections below need the holder it returns.
    m_viewModel = makeHolder(std::move(deps));
    connect(m_viewModel.get(), &PersonalQrViewModel::stateChanged, this, &PersonalQrDialog::render);
    connect(m_viewModel.get(), &PersonalQrViewModel::toastRequested, this,
        [this](const QString &message, PersonalQrViewModel::ToastKind kind) {
            NuvoToast::show(this, message,
                kind == PersonalQrViewModel::ToastKind::success ? NuvoToastType::Success : NuvoToastType::Error);
        });
    connect(m_save, &QPushButton::clicked, this, [this] {
        fireAndForget(m_viewModel->save());
    });
}

PersonalQrDialog::~PersonalQrDialog() = default;

// Follows the saving flag: the button is disabled while a save runs, so a second click cannot
// start another. It is called on state changes and not from the constructor, so the idle text here
// has to match the one the button is created with.
void PersonalQrDialog::render()
{
    const bool saving = m_viewModel->state().saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("正在保存...") : QStringLiteral("另存为文件"));
}
