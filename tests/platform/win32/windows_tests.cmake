# Built for Windows (scripts/build-windows.sh --tests): the platform contract's tests of the heap,
# threads, file stamps and kinds, against the Win32 backend. The Wine tests of a Linux build run them.
add_executable(platform_tests ${PROJECT_SOURCE_DIR}/tests/platform/heap_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/platform/thread_test.cpp ${PROJECT_SOURCE_DIR}/tests/platform/file_stamp_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_kind_test.cpp)
target_compile_options(platform_tests PRIVATE ${SHOW_WARNINGS})
target_include_directories(platform_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(platform_tests PRIVATE platform core GTest::gtest GTest::gtest_main)

# The wave-out device and the show clock on it, run under Wine with a PulseAudio null sink
# (with_pulse_sink.sh) from the folder of music.ogg.
add_executable(wave_out_tests ${CMAKE_CURRENT_LIST_DIR}/wave_out_test.cpp)
target_compile_options(wave_out_tests PRIVATE ${SHOW_WARNINGS})
target_include_directories(wave_out_tests PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(wave_out_tests PRIVATE audio platform core GTest::gtest GTest::gtest_main)
