# The estimate is tested on the sample picture, which the build makes.
add_dependencies(${target} sample_picture)
target_compile_definitions(${target} PRIVATE
  PICMEND_SAMPLE_PICTURE="${CMAKE_BINARY_DIR}/share/picmend/sample.tga")
