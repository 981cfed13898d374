# The sample picture's tests read the picture the build draws and run the
# sample maker again.
add_dependencies(${target} sample_picture sample_maker)
target_compile_definitions(${target} PRIVATE
  PICMEND_SAMPLE_PICTURE="${CMAKE_BINARY_DIR}/share/picmend/sample.tga"
  PICMEND_SAMPLE_MAKER="$<TARGET_FILE:sample_maker>")
