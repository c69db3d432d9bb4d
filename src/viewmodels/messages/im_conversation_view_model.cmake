# The conversation list controller of the message center, its guard synchronizer, governance refresher, left
# groups and recalled summaries, its derived providers (the displayed list's holder among them) and the guard
# lifecycle wiring.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/im_c2c_guard_synchronizer.h ${CMAKE_CURRENT_LIST_DIR}/im_c2c_guard_synchronizer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_conversation_load_failure.h ${CMAKE_CURRENT_LIST_DIR}/im_conversation_load_failure.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_conversation_session_scope.h ${CMAKE_CURRENT_LIST_DIR}/im_conversation_session_scope.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_conversation_view_model.h ${CMAKE_CURRENT_LIST_DIR}/im_conversation_view_model.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_left_groups.h ${CMAKE_CURRENT_LIST_DIR}/im_left_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_recalled_summaries.h ${CMAKE_CURRENT_LIST_DIR}/im_recalled_summaries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_group_governance_refresher.h ${CMAKE_CURRENT_LIST_DIR}/im_group_governance_refresher.cpp
  ${CMAKE_CURRENT_LIST_DIR}/im_conversation_view_model_providers.h
  ${CMAKE_CURRENT_LIST_DIR}/im_conversation_view_model_providers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/displayed_im_conversations.h ${CMAKE_CURRENT_LIST_DIR}/displayed_im_conversations.cpp)
