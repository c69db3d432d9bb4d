target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/creator_detail_labels.h ${CMAKE_CURRENT_LIST_DIR}/creator_detail_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creator_detail_style.h ${CMAKE_CURRENT_LIST_DIR}/creator_detail_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creator_pill_button.h ${CMAKE_CURRENT_LIST_DIR}/creator_pill_button.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creator_profile_header.h ${CMAKE_CURRENT_LIST_DIR}/creator_profile_header.cpp)
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/creator_detail_list_model.h ${CMAKE_CURRENT_LIST_DIR}/creator_detail_list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/creator_detail_delegate.h ${CMAKE_CURRENT_LIST_DIR}/creator_detail_delegate.cpp)
