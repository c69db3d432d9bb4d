# Paged list, network images, image viewers, menus, sheets and pickers of the UI kit.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_spinner.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_spinner.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list.h
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_rows.h
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_base.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_delegate.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_paged_list_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_list_view.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_list_view.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image_loader_scope.h ${CMAKE_CURRENT_LIST_DIR}/image_loader_scope.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_fallback.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_fallback.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_network_image.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_network_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_retry_tile.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_retry_tile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_thumbnail_image.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_thumbnail_image.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_menu_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_menu_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/anchored_menu_geometry.h ${CMAKE_CURRENT_LIST_DIR}/anchored_menu_geometry.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_overlay.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_overlay.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_anchored_menu.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_anchored_menu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/anchored_action_menu.h
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_sheet_surface.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_sheet_surface.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_bottom_sheet.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_bottom_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_choice_sheet.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_choice_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_choice_sheet_show.h
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_popup_menu_button.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_popup_menu_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_input_bottom_sheet.h ${CMAKE_CURRENT_LIST_DIR}/text_input_bottom_sheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_picker_style.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_picker_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_input_decoration.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_input_decoration.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_date_picker.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_date_picker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_time_picker.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_time_picker.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/album_swipe.h ${CMAKE_CURRENT_LIST_DIR}/album_swipe.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_viewer_button.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_viewer_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_preview.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_preview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_album_page.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_album_page.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_album.h ${CMAKE_CURRENT_LIST_DIR}/nuvo_image_album.cpp
)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/async_body.h ${CMAKE_CURRENT_LIST_DIR}/async_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async_body_notice.h ${CMAKE_CURRENT_LIST_DIR}/async_body_notice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/async_body_style.h ${CMAKE_CURRENT_LIST_DIR}/async_body_style.cpp
)
