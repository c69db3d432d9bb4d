# The start-up gate, the environment badge and the diagnostics dialog.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/startup_format_errors.h ${CMAKE_CURRENT_LIST_DIR}/startup_format_errors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_style.h ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate.h ${CMAKE_CURRENT_LIST_DIR}/session_startup_gate.cpp)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_style.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_geometry.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_state.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_position.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge_position.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_badge_host.h ${CMAKE_CURRENT_LIST_DIR}/environment_badge_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_diagnostic_dialog.h ${CMAKE_CURRENT_LIST_DIR}/environment_diagnostic_dialog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/environment_diagnostic_trigger.h ${CMAKE_CURRENT_LIST_DIR}/environment_diagnostic_trigger.cpp)
