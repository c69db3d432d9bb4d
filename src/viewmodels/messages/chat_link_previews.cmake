# The link previews under chat messages, watched while their cards are shown.
target_sources(marovane_lib PRIVATE
  chat_link_preview_source.cpp
  chat_link_preview_source.h
  chat_share_preview_view_model.cpp
  chat_share_preview_view_model.h
  web_page_preview_view_model.cpp
  web_page_preview_view_model.h
)
