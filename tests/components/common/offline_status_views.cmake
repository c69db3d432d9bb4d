marovane_add_test(offline_status_views_test
  ${CMAKE_CURRENT_LIST_DIR}/fake_offline_status_source.h
  ${CMAKE_CURRENT_LIST_DIR}/primary_offline_status_test.cpp)
