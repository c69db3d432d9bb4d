#pragma once

#include "services/im/save_location_chooser.h"
#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

struct PersonalQrState final {
    bool saving = false;

    friend bool operator==(const PersonalQrState &, const PersonalQrState &) = default;
};

// The personal QR dialog's save: the drawn QR area as PNG, saved where the user picks under
// "marovane_personal_<CoBo ID>_<milliseconds>". One save at a time; a cancelled choice says nothing.
class PersonalQrViewModel final : public ScreenStateHolder<PersonalQrState> {
    Q_OBJECT

public:
    enum class ToastKind { success, error };
    Q_ENUM(ToastKind)

    // Asks where to save, suggesting a name; none when the user cancels.
    using LocationChooser = SaveLocationChooser;

    struct Dependencies {
        // The QR area as PNG bytes; qrImageSaveError("二维码图片生成失败") when it cannot be drawn.
        std::function<QCoro::Task<QByteArray>()> render;
        SaveLocationChooser chooseLocation;
        std::function<qint64()> nowMs;
        // The saved file's name (without ".png") at that time; the personal code's name when not given.
        std::function<QString(qint64 nowMs)> fileName;
    };

    PersonalQrViewModel(QString coboId, Dependencies dependencies, QObject *parent = nullptr);

    [[nodiscard]] QCoro::Task<void> save();
    [[nodiscard]] static QString fileName(const QString &coboId, qint64 nowMs);

    static constexpr const char16_t *kRenderFailed = u"二维码图片生成失败";

Q_SIGNALS:
    void toastRequested(const QString &message, PersonalQrViewModel::ToastKind kind);

protected:
    void showActionError(const QString &message) override;

private:
    const QString m_coboId;
    Dependencies m_deps;
};
