marovane_add_test(startup_views_test
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_test.cpp)
