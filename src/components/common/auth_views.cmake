# Looks of the sign-in, onboarding and intro guide screens.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auth_style.h ${CMAKE_CURRENT_LIST_DIR}/auth_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intro_guide_style.h ${CMAKE_CURRENT_LIST_DIR}/intro_guide_style.cpp)
