/*
 * Supplies a function that opens the platform's image picker with the publish editor's limits. The
 * provider resolves the platform picker once and hands it to pickPublishImages on each call.
 */
#include "viewmodels/post/publish_image_picker.h"

#include "platform/media/image_picker.h"
#include "platform/media/image_picker_provider.h"
#include "providers/ref.h"

#include <QPointer>
#include <QWidget>

#include <limits>
#include <memory>

namespace {

constexpr int kPublishPickerLimit = 9;
constexpr int kPublishPickerQuality = 88;
constexpr int kPublishPickerMaxWidth = 1920;

// Both parameters are taken by value, so the coroutine frame owns a share of the picker while the
// user chooses.
QCoro::Task<QList<PickedImageFile>> pickPublishImages(std::shared_ptr<ImagePicker> picker, QPointer<QWidget> parent)
{
    ImagePickRequest request;
    request.limit = kPublishPickerLimit;
    request.imageQuality = kPublishPickerQuality;
    // Only the width is bounded; the height follows the picture's aspect.
    request.maxSize = QSize(kPublishPickerMaxWidth, std::numeric_limits<int>::max() / 2);
    auto picking = picker->pickImages(parent.data(), std::move(request));
    co_return co_await std::move(picking);
}

} // namespace

const Provider<PostImagePicker> postImagePickerProvider("postImagePickerProvider", [](Ref &ref) -> PostImagePicker {
    std::shared_ptr<ImagePicker> picker = ref.watch(imagePickerProvider);
    // The picker is captured by value, since ref is gone once this callback has returned.
    return [picker](QWidget *parent) { return pickPublishImages(picker, QPointer<QWidget>(parent)); };
});
