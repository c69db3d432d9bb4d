target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_composer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_composer.h
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_delegate.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_delegate.h
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_list_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_list_model.h
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_list_view.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_list_view.h
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comment_style.h
  ${CMAKE_CURRENT_LIST_DIR}/post_comments_footer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_comments_footer.h
  ${CMAKE_CURRENT_LIST_DIR}/post_detail_labels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_detail_labels.h
  ${CMAKE_CURRENT_LIST_DIR}/post_detail_style.cpp
  ${CMAKE_CURRENT_LIST_DIR}/post_detail_style.h
)
