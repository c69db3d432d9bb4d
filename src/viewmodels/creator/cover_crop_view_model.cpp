#include "viewmodels/creator/cover_crop_view_model.h"

#include "platform/media/cover_crop_renderer.h"
#include "viewmodels/creator/cover_crop_ratio.h"

#include <QPointer>

CoverCropViewModel::CoverCropViewModel(QByteArray picture, const QString &initialRatio)
    : ScreenStateHolder(CoverCropState { CoverCropRatio::initialKey(initialRatio), false, std::nullopt, 0, {} })
    , m_picture(std::move(picture))
{
}

CoverCropViewModel::~CoverCropViewModel() = default;

void CoverCropViewModel::chooseRatio(const QString &key)
{
    if (state().processing || CoverCropRatio::initialKey(key) != key || key == state().ratio)
        return;
    CoverCropState next = state();
    next.ratio = key;
    setState(std::move(next));
}

void CoverCropViewModel::setProcessing(bool processing)
{
    CoverCropState next = state();
    next.processing = processing;
    setState(std::move(next));
}

QCoro::Task<bool> CoverCropViewModel::finish(std::optional<QRectF> crop)
{
    if (!crop || state().processing || state().result)
        return []() -> QCoro::Task<bool> { co_return false; }();
    const QRectF rect = *crop;
    QPointer<CoverCropViewModel> self(this);
    return runAction(
        [this, rect](ScreenAction &action) -> QCoro::Task<void> {
            setProcessing(true);
            const QString ratio = state().ratio;
            QByteArray png = co_await action.wait(CoverCropRenderer::renderOffThread(m_picture, rect));
            CoverCropState next = state();
            next.processing = false;
            next.result = CroppedCover { std::move(png), ratio };
            setState(std::move(next));
        },
        [self](const ScreenActionFailure &) {
            if (!self)
                return;
            self->setProcessing(false);
            self->showActionError(kFailureText);
        });
}

void CoverCropViewModel::showActionError(const QString &message)
{
    CoverCropState next = state();
    next.message = message;
    ++next.messageSerial;
    setState(std::move(next));
}
