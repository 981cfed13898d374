# The tools' tests link the tool libraries, inspect PNG files with zlib on
# their own, and read the sample picture the build draws.
find_package(ZLIB REQUIRED)
target_link_libraries(${target} PRIVATE key_recognition radio_channel picshuffle_core picture_io sample_maker_core tool_support ZLIB::ZLIB)
add_dependencies(${target} sample_picture sample_maker)
# picmend shows its splash picture while it restores what picshuffle wrote.
if(TARGET splash_picture)
  add_dependencies(${target} splash_picture)
endif()
target_compile_definitions(${target} PRIVATE
  PICMEND_SAMPLE_PICTURE="${CMAKE_BINARY_DIR}/share/picmend/sample.tga"
  PICMEND_SAMPLE_MAKER="$<TARGET_FILE:sample_maker>")
