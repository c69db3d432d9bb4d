/*
 * Renders the QR area, asks for a place and writes the file in one coroutine, with the saving flag
 * set from start to end. The dialog may close during either await, so members are used only after
 * checking that the object still exists.
 */
#include "viewmodels/mine/personal_qr_view_model.h"

#include "services/im/qr_image_saver.h"

#include <QDateTime>
#include <QPointer>

PersonalQrViewModel::PersonalQrViewModel(QString coboId, Dependencies dependencies, QObject *parent)
    : ScreenStateHolder<PersonalQrState>(PersonalQrState {}, {}, ActionGuard::kDefaultInterval, {}, parent)
    , m_coboId(std::move(coboId))
    , m_deps(std::move(dependencies))
{
    // Callers may leave out the clock; save() calls it unconditionally.
    if (!m_deps.nowMs)
        m_deps.nowMs = [] { return QDateTime::currentMSecsSinceEpoch(); };
}

QString PersonalQrViewModel::fileName(const QString &coboId, qint64 nowMs)
{
    // For example, ID "abc" at 1000 gives "marovane_personal_abc_1000".
    return QStringLiteral("marovane_personal_%1_%2").arg(coboId).arg(nowMs);
}

void PersonalQrViewModel::showActionError(const QString &message)
{
    Q_EMIT toastRequested(message, ToastKind::error);
}

QCoro::Task<void> PersonalQrViewModel::save()
{
    if (state().saving)
        co_return;
    const QPointer<PersonalQrViewModel> self(this);
    setState(PersonalQrState { true });
    // The copy lives in the coroutine, so the callbacks outlast the view model if it is destroyed
    // during an await.
    const Dependencies deps = m_deps;
    try {
        auto rendering = deps.render();
        const QByteArray png = co_await std::move(rendering);
        // Thrown as the same error type a failed save uses, so the handler below words both.
        if (png.isEmpty())
            throw qrImageSaveError(QString::fromUtf16(kRenderFailed));
        if (!self)
            co_return;
        const qint64 now = deps.nowMs();
        auto saving = saveQrImage(png, deps.fileName ? deps.fileName(now) : fileName(m_coboId, now), deps.chooseLocation);
        const QrImageSaveResult result = co_await std::move(saving);
        if (self && result == QrImageSaveResult::saved)
            Q_EMIT self->toastRequested(QStringLiteral("已保存图片文件"), ToastKind::success);
    } catch (const ClientError &failure) {
        if (self)
            self->showActionError(qrImageFailureText(failure).value_or(QStringLiteral("保存失败，请稍后重试")));
    } catch (...) {
        if (self)
            self->showActionError(QStringLiteral("保存失败，请稍后重试"));
    }
    // Success, failure and a cancelled choice all get here, which allows the next save.
    if (self)
        self->setState(PersonalQrState { false });
}
