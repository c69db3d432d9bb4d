# Onboarding draft, avatar store and completion.
target_sources(marovane_lib PRIVATE
  onboarding_avatar_presets.h onboarding_avatar_presets.cpp
  onboarding_avatar_store.h onboarding_avatar_store.cpp
  onboarding_draft.h
  onboarding_providers.h onboarding_providers.cpp
  onboarding_view_model.h onboarding_view_model.cpp)
