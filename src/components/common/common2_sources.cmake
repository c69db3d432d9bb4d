# Paged list, network images, image viewers, menus, sheets and pickers of the UI kit.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_spinner.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_spinner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list.h
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_rows.h
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_base.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_style.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_loader.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_loader.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_fallback.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_fallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_network_image.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_network_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_retry_tile.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_retry_tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_thumbnail_image.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_thumbnail_image.cpp
)
