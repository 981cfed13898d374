# The screen test decodes the splash picture with giflib, independently of
# the restorer's own decoder.
find_package(GIF REQUIRED)
target_link_libraries(${target} PRIVATE GIF::GIF)

# picmend_stopping is picmend with a test hook that stops a run at a stage;
# its splash picture is the one beside the real programs.
add_executable(picmend_stopping ${CMAKE_CURRENT_SOURCE_DIR}/e2e/picmend_stopping.cpp
  ${PROJECT_SOURCE_DIR}/picmend/program.cpp)
target_link_libraries(picmend_stopping PRIVATE picmend_core platform_video_backends standard_warnings)
target_compile_definitions(picmend_stopping PRIVATE PICMEND_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
set_target_properties(picmend_stopping PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${target} picmend_stopping)
target_compile_definitions(${target} PRIVATE PICMEND_STOPPING_PATH="$<TARGET_FILE:picmend_stopping>")

# unnamed_files_refused runs a program as on a file system without unnamed
# temporary files.
add_executable(unnamed_files_refused ${CMAKE_CURRENT_SOURCE_DIR}/e2e/unnamed_files_refused.cpp)
target_link_libraries(unnamed_files_refused PRIVATE test_support standard_warnings)
set_target_properties(unnamed_files_refused PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(${target} unnamed_files_refused)
target_compile_definitions(${target} PRIVATE
  PICMEND_UNNAMED_FILES_REFUSED_PATH="$<TARGET_FILE:unnamed_files_refused>")
