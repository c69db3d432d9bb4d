# The token interceptor and the session refresh, against the loopback fake API.
marovane_add_test(token_refresh_test
  token_test_session.h token_test_session.cpp
  token_interceptor_test.cpp
  token_refresh_answers_test.cpp)
