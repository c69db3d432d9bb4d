# Looks of the sign-in, onboarding and intro guide screens, and of the interest sheet.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/auth_style.h ${CMAKE_CURRENT_LIST_DIR}/auth_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interest_sheet_style.h ${CMAKE_CURRENT_LIST_DIR}/interest_sheet_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/intro_guide_style.h ${CMAKE_CURRENT_LIST_DIR}/intro_guide_style.cpp)
