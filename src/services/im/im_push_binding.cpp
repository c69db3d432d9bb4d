/*
 * Keeps the push binding as held state; both transitions add one to the revision, so two logins
 * with the same app id still give different bindings.
 */
#include "services/im/im_push_binding.h"

ImPushBindingStore::ImPushBindingStore()
    : StateHolder<ImPushBinding>(ImPushBinding {})
{
}

void ImPushBindingStore::beginLogin()
{
    setState(ImPushBinding { state().revision + 1, std::nullopt });
}

void ImPushBindingStore::bindApp(qint64 sdkAppId)
{
    setState(ImPushBinding { state().revision + 1, sdkAppId });
}

const NotifierProvider<ImPushBindingStore> imPushBindingProvider(
    "imPushBindingProvider", [](Ref &) { return std::make_shared<ImPushBindingStore>(); });
