target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_album_args.h
  ${CMAKE_CURRENT_LIST_DIR}/post_media_fresh_read.h ${CMAKE_CURRENT_LIST_DIR}/post_media_fresh_read.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_media_grid_view.h ${CMAKE_CURRENT_LIST_DIR}/post_media_grid_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_media_grid_controller.h ${CMAKE_CURRENT_LIST_DIR}/post_media_grid_controller.cpp)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_album_controller.h ${CMAKE_CURRENT_LIST_DIR}/post_album_controller.cpp)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_image_saver.h ${CMAKE_CURRENT_LIST_DIR}/post_image_saver.cpp)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_media_source.h ${CMAKE_CURRENT_LIST_DIR}/post_media_source.cpp)
