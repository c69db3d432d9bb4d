# The message center's counts, the notification destinations and the notification center's list.
target_sources(marovane_lib PRIVATE
  message_center_session_key.cpp
  message_center_session_key.h
  message_center_summary_controller.cpp
  message_center_summary_controller.h
  message_center_summary_providers.cpp
  message_center_summary_providers.h
  message_tab_badge_count.cpp
  message_tab_badge_count.h
  notification_destination.cpp
  notification_center_view_model.cpp
  notification_center_view_model.h
  notification_list_paging.h notification_list_paging.cpp
  official_announcements_view_model.cpp
  official_announcements_view_model.h
  notification_destination.h
)
