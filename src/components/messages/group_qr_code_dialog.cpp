/*
 * Shows a group's invite code as a QR code and saves that picture as a PNG. The dialog builds the
 * capture area and hands the saving to a PersonalQrViewModel, which gets three callbacks: one
 * renders the area, one asks for the place and one makes the file name. A click on the button
 * starts the save; the view model's signals come back as the button's state and as toasts.
 * Rendering happens after a turn of the event loop, so the callback has to cope with the area
 * being gone by then.
 */
#include "components/messages/group_qr_code_dialog.h"

#include "async/completer.h"
#include "async/fire_and_forget.h"
#include "components/common/nuvo_elided_label.h"
#include "components/common/nuvo_label.h"
#include "components/common/nuvo_toast.h"
#include "components/messages/group_settings_style.h"
#include "constants/theme/nuvo_theme.h"
#include "services/im/qr_image_saver.h"
#include "utils/instant.h"
#include "viewmodels/messages/chat_group_invite_expiry.h"
#include "viewmodels/mine/personal_qr_view_model.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The 200 px box that holds the code, black modules on white inside an 8 px quiet margin.
class GroupQrBox final : public QWidget {
public:
    // The code is borrowed, not copied: it belongs to the capture area that is this box's parent.
    GroupQrBox(const ShareQrCode *code, QWidget *parent)
        : QWidget(parent)
        , m_code(code)
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        setObjectName(QStringLiteral("chat_group_qr_box"));
        setFixedSize(s.qrBox, s.qrBox);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const GroupSettingsStyle &s = GroupSettingsStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moving in by half a pixel puts the 1 px border on whole pixels, so it is drawn sharp and
        // not cut off at the edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(s.cardBorder, 1));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, s.qrBoxRadius, s.qrBoxRadius);
        // Smoothing suits the rounded border but would soften the edges of the modules, so it goes
        // off before the code is painted.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const int inset = s.qrBoxPadding + s.qrQuietMargin;
        m_code->paint(painter, QRectF(rect()).adjusted(inset, inset, -inset, -inset), s.qrInk);
    }

private:
    const ShareQrCode *m_code;
};

} // namespace

GroupQrCaptureArea::GroupQrCaptureArea(
    const QString &inviteCode, const QString &groupName, const QString &validity, QWidget *parent)
    : QWidget(parent)
    , m_code(inviteCode)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    setObjectName(QStringLiteral("chat_group_qr_capture"));
    // The area paints its own white ground, so the dark code and text keep their contrast whatever
    // lies behind the widget.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    setPalette(colours);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(8);
    column->addWidget(new GroupQrBox(&m_code, this), 0, Qt::AlignHCenter);
    auto *name = new NuvoElidedLabel(this);
    name->setObjectName(QStringLiteral("chat_group_qr_name"));
    name->setFont(s.qrName.font);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(s.qrName.color.name()));
    name->setAlignment(Qt::AlignCenter);
    name->setFullText(groupName);
    column->addWidget(name);
    auto *line = new NuvoLabel(validity, this);
    line->setObjectName(QStringLiteral("chat_group_qr_validity"));
    // Keeps QLabel from reading the text as markup.
    line->setTextFormat(Qt::PlainText);
    line->setFont(s.qrValidity.font);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(s.qrValidity.color.name()));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
}

// Draws the widget into an image larger than the screen version: at a ratio of 3, an area of 220
// by 280 becomes 660 by 840 pixels. An empty size, a failed image allocation or a failed encoding
// gives an empty array.
QByteArray GroupQrCaptureArea::renderPng()
{
    const qreal ratio = GroupSettingsStyle::standard().qrPixelRatio;
    QByteArray png;
    if (size().isEmpty())
        return png;
    QImage image(size() * ratio, QImage::Format_RGB32);
    if (image.isNull())
        return png;
    // Set before render(), so the widget's logical coordinates scale up to the whole image;
    // otherwise the drawing would fill only its top left corner.
    image.setDevicePixelRatio(ratio);
    // A new QImage has undefined pixels.
    image.fill(Qt::white);
    render(&image);
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Drops whatever was written before the encoder failed, so the caller never gets half a file.
    if (!image.save(&buffer, "PNG"))
        png.clear();
    return png;
}

QString GroupQrCodeDialog::fileName(qint64 chatGroupId, qint64 nowMs)
{
    return QStringLiteral("nuvo_group_%1_%2").arg(chatGroupId).arg(nowMs);
}

GroupQrCodeDialog::GroupQrCodeDialog(
    QWidget *anchor, const ChatGroupDetail &detail, const ChatGroupInviteCode &code, SaveLocationChooser chooseLocation)
    : NuvoDialog(anchor)
{
    const GroupSettingsStyle &s = GroupSettingsStyle::standard();
    setObjectName(QStringLiteral("chat_group_qr_dialog"));
    setBarrierColor(s.barrier);
    auto *content = new QWidget;
    content->setMaximumWidth(s.dialogMaxWidth);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(s.dialogPadding, s.dialogPadding, s.dialogPadding, s.dialogPadding);
    column->setSpacing(s.sheetGap);
    auto *title = new NuvoLabel(QStringLiteral("群二维码"), content);
    title->setFont(s.sheetTitle.font);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    m_area = new GroupQrCaptureArea(code.inviteCode, detail.name,
        chatGroupInviteExpiryText(code.expiresAt, Instant::fromMillis(QDateTime::currentMSecsSinceEpoch())), content);
    column->addWidget(m_area);
    m_save = new QPushButton(QStringLiteral("另存为文件"), content);
    m_save->setObjectName(QStringLiteral("chat_group_qr_save"));
    NuvoTheme::setButtonKind(m_save, NuvoButtonKind::Filled);
    column->addWidget(m_save);
    setContent(content);

    PersonalQrViewModel::Dependencies deps;
    // A guarded pointer, because a save can still be waiting when the dialog and its area are
    // destroyed.
    const QPointer<GroupQrCaptureArea> area(m_area);
    deps.render = [area]() -> QCoro::Task<QByteArray> {
        // The end of the current frame: the area is rendered as the user sees it.
        Completer<void> frame;
        // A zero timer fires once the event loop has handled what is already queued.
        QTimer::singleShot(0, [frame]() mutable { frame.complete(); });
        auto waiting = frame.future();
        co_await std::move(waiting);
        // The area went away during the wait; the error ends the save instead of touching a
        // deleted widget.
        if (!area)
            throw qrImageSaveError(QString::fromUtf16(PersonalQrViewModel::kRenderFailed));
        co_return area->renderPng();
    };
    deps.chooseLocation = chooseLocation ? std::move(chooseLocation) : nativeSaveLocationChooser(this, { QStringLiteral("png") });
    // Only the id is captured, since detail is a reference that may not outlive the constructor.
    const qint64 groupId = detail.id;
    deps.fileName = [groupId](qint64 nowMs) { return fileName(groupId, nowMs); };
    m_saver = std::make_unique<PersonalQrViewModel>(QString(), std::move(deps));
    // The button starts out enabled with its normal text, so render() is needed only once the
    // state changes.
    connect(m_saver.get(), &PersonalQrViewModel::stateChanged, this, &GroupQrCodeDialog::render);
    connect(m_saver.get(), &PersonalQrViewModel::toastRequested, this,
        [this](const QString &message, PersonalQrViewModel::ToastKind kind) {
            NuvoToast::show(this, message,
                kind == PersonalQrViewModel::ToastKind::success ? NuvoToastType::Success : NuvoToastType::Error);
        });
    connect(m_save, &QPushButton::clicked, this, [this] { fireAndForget(m_saver->save()); });
}

GroupQrCodeDialog::~GroupQrCodeDialog() = default;

// Within this class the name hides QWidget::render(); the capture area's call to render(&image) is
// the QWidget one.
void GroupQrCodeDialog::render()
{
    const bool saving = m_saver->state().saving;
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("正在保存...") : QStringLiteral("另存为文件"));
}
