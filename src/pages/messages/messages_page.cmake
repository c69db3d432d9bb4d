# The messages tab: its frame, the chats list and its rows.
target_sources(marovane_lib PRIVATE
  messages_page.h messages_page.cpp
  messages_page_style.h messages_page_style.cpp
  message_tab_bar.h message_tab_bar.cpp
  chats_tab.h chats_tab.cpp
  chats_list_model.h chats_list_model.cpp
  chats_list_delegate.h chats_list_delegate.cpp
  chats_list_view.h chats_list_view.cpp
  conversation_search_field.h conversation_search_field.cpp
)
