/*
 * Plays back a scripted pick: record the request, wait if held, then fail or answer.
 */
#include "platform/media/scripted_image_picker.h"

#include <stdexcept>

QCoro::Task<QList<PickedImageFile>> ScriptedImagePicker::pickImages(QWidget *, ImagePickRequest request)
{
    requests.append(request);
    if (hold) {
        m_pending.emplace();
        auto released = m_pending->future();
        co_await std::move(released);
    }
    // Checked after the wait, so a script can still set it while the pick is held.
    if (failNext) {
        failNext = false;
        throw std::runtime_error("scripted pick failure");
    }
    QList<PickedImageFile> answer = next;
    co_return answer;
}

void ScriptedImagePicker::release()
{
    if (!m_pending)
        return;
    // The member is emptied first, so waiting() is already false if completing resumes the pick.
    Completer<void> pending = *m_pending;
    m_pending.reset();
    pending.complete();
}
