#pragma once

#include "components/common/nuvo_dialog.h"
#include "viewmodels/mine/personal_qr_view_model.h"

#include <functional>
#include <memory>

class PersonalQrImage;
class QPushButton;
struct MineProfile;

// "我的二维码": the personal QR code of the own profile over the nickname and the CoBo_ID line (a tap copies
// it), and "另存为文件", which saves the code as a PNG where the user picks.
class PersonalQrDialog final : public NuvoDialog {
    Q_OBJECT

public:
    // Makes the dialog's holder once the dialog has filled in what only it has: the code's rendering and the save
    // location chooser.
    using HolderMaker = std::function<std::unique_ptr<PersonalQrViewModel>(PersonalQrViewModel::Dependencies ownInputs)>;

    PersonalQrDialog(QWidget *anchor, const MineProfile &profile, const HolderMaker &makeHolder);
    ~PersonalQrDialog() override;

    [[nodiscard]] PersonalQrImage *qrImage() const { return m_image; }
    [[nodiscard]] QPushButton *saveButton() const { return m_save; }
    [[nodiscard]] PersonalQrViewModel *viewModel() const { return m_viewModel.get(); }

    // The payload of the profile's personal code, else of its CoBo ID; empty when neither can be carried.
    [[nodiscard]] static QString payloadOf(const MineProfile &profile);

private:
    void render();

    PersonalQrImage *m_image = nullptr;
    QPushButton *m_save = nullptr;
    std::unique_ptr<PersonalQrViewModel> m_viewModel;
};
