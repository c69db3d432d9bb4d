#pragma once

#include "viewmodels/common/screen_state_holder.h"

#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>

// The crop page's result: the PNG and the ratio it was cut to.
struct CroppedCover final {
    QByteArray png;
    QString ratio;

    friend bool operator==(const CroppedCover &, const CroppedCover &) = default;
};

struct CoverCropState final {
    QString ratio;
    bool processing = false;
    std::optional<CroppedCover> result;
    quint64 messageSerial = 0;
    QString message;

    friend bool operator==(const CoverCropState &, const CoverCropState &) = default;
};

// The cover crop page: the chosen ratio, and "完成", which cuts the picture off the UI loop and sets the result;
// a failure toasts "图片裁剪失败，请重新选择" and leaves the page open to try again.
class CoverCropViewModel final : public ScreenStateHolder<CoverCropState> {
    Q_OBJECT

public:
    static inline const QString kFailureText = QStringLiteral("图片裁剪失败，请重新选择");

    CoverCropViewModel(QByteArray picture, const QString &initialRatio);
    ~CoverCropViewModel() override;

    [[nodiscard]] const QByteArray &picture() const { return m_picture; }
    void chooseRatio(const QString &key);
    // crop is in picture pixels; none when the editor has no frame yet (nothing happens then).
    QCoro::Task<bool> finish(std::optional<QRectF> crop);

protected:
    void showActionError(const QString &message) override;

private:
    void setProcessing(bool processing);

    QByteArray m_picture;
};
