marovane_add_test(startup_views_test
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_test.cpp)
