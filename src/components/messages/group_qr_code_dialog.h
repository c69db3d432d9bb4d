#pragma once

#include "components/common/nuvo_dialog.h"
#include "components/share/share_qr_code.h"
#include "models/chat/chat_group_detail.h"
#include "models/chat/chat_group_invite_code.h"
#include "viewmodels/mine/personal_qr_view_model.h"

#include <QWidget>

#include <memory>

class QPushButton;

// The white capture area of the group QR dialog: the invite code's QR in a 200 px box with a light border, the
// group's name and the validity line. This is what "另存为文件" renders.
class GroupQrCaptureArea final : public QWidget {
    Q_OBJECT

public:
    GroupQrCaptureArea(const QString &inviteCode, const QString &groupName, const QString &validity,
        QWidget *parent = nullptr);

    [[nodiscard]] const ShareQrCode &code() const { return m_code; }
    // The area drawn at a pixel ratio of 3.0 as PNG; empty when nothing came out.
    [[nodiscard]] QByteArray renderPng();

private:
    ShareQrCode m_code;
};

// "群二维码": a new invite code as a QR code over the group's name and how long it stays valid, and "另存为文件",
// which saves the area as "nuvo_group_<group id>_<milliseconds>.png" where the user picks. One save at a time.
class GroupQrCodeDialog final : public NuvoDialog {
    Q_OBJECT

public:
    // chooseLocation asks where to save (the page hands in the native save dialog).
    GroupQrCodeDialog(QWidget *anchor, const ChatGroupDetail &detail, const ChatGroupInviteCode &code,
        PersonalQrViewModel::LocationChooser chooseLocation);
    ~GroupQrCodeDialog() override;

    [[nodiscard]] GroupQrCaptureArea *captureArea() const { return m_area; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] PersonalQrViewModel *saver() const { return m_saver.get(); }

    [[nodiscard]] static QString fileName(qint64 chatGroupId, qint64 nowMs);

private:
    void render();

    GroupQrCaptureArea *m_area = nullptr;
    QPushButton *m_save = nullptr;
    std::unique_ptr<PersonalQrViewModel> m_saver;
};
