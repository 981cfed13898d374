# picshuffle's tests read the sample picture the build draws, and picmend
# shows its splash picture while it restores what picshuffle wrote.
add_dependencies(${target} sample_picture)
if(TARGET splash_picture)
  add_dependencies(${target} splash_picture)
endif()
target_compile_definitions(${target} PRIVATE
  PICMEND_SAMPLE_PICTURE="${CMAKE_BINARY_DIR}/share/picmend/sample.tga")
# The watch's systemd user unit as the build configures it, its ExecStart
# naming the picshuffle of the build.
target_compile_definitions(${target} PRIVATE
  PICSHUFFLE_WATCH_UNIT="${CMAKE_BINARY_DIR}/share/systemd/user/picshuffle-watch.service")
