# The home tab's own state holder and what banner and operation targets open.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/home_page_state.h ${CMAKE_CURRENT_LIST_DIR}/home_page_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/home_operation_target.h ${CMAKE_CURRENT_LIST_DIR}/home_operation_target.cpp)
