# The screen test decodes the splash picture with giflib, independently of
# the restorer's own decoder.
find_package(GIF REQUIRED)
target_link_libraries(${target} PRIVATE GIF::GIF)
