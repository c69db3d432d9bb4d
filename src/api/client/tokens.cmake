# Token attachment and the single-flight session refresh.
target_sources(marovane_lib PRIVATE
  auth_token_store.h auth_token_store.cpp
  auth_token_store_providers.h
  session_refresh_coordinator.h session_refresh_coordinator.cpp
  auth_token_interceptor.h auth_token_interceptor.cpp)
