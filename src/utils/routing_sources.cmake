# Route-facing utilities: personal QR code, input validators, action guards and guarded navigation.
target_sources(marovane_lib PRIVATE
  invalid_argument_error.h invalid_argument_error.cpp
  personal_qr_code.h personal_qr_code.cpp
  input_validators.h input_validators.cpp
  action_guard.h action_guard.cpp
  route_navigator.h route_navigator.cpp
  guarded_navigation.h guarded_navigation.cpp)
