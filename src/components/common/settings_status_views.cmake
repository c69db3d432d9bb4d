# The settings-style looks, the offline status views and the permission host.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mine_settings_style.h ${CMAKE_CURRENT_LIST_DIR}/mine_settings_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mobile_permission_host.h ${CMAKE_CURRENT_LIST_DIR}/mobile_permission_host.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline_image_scope.h ${CMAKE_CURRENT_LIST_DIR}/offline_image_scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/offline_status_source.h ${CMAKE_CURRENT_LIST_DIR}/offline_status_source.cpp
  ${CMAKE_CURRENT_LIST_DIR}/primary_offline_notice.h ${CMAKE_CURRENT_LIST_DIR}/primary_offline_notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/primary_offline_status.h ${CMAKE_CURRENT_LIST_DIR}/primary_offline_status.cpp
  ${CMAKE_CURRENT_LIST_DIR}/refresh_primary_page.h)
