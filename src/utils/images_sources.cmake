# Address helpers of the network images.
target_sources(marovane_lib PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/image_urls.h ${CMAKE_CURRENT_LIST_DIR}/image_urls.cpp
)
