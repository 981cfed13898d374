# The differential test decodes GIFs with giflib as well as with our decoder,
# and checks the splash picture that the build draws.
find_package(GIF REQUIRED)
target_link_libraries(${target} PRIVATE GIF::GIF)
if(TARGET splash_picture)
  add_dependencies(${target} splash_picture)
endif()
