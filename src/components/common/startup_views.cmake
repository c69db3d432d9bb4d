# The start-up gate, the environment badge and the diagnostics dialog.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup_format_errors.h ${CMAKE_CURRENT_LIST_DIR}/startup_format_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_style.h ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate.h ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate.cpp)
