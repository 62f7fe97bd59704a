# The Windows program, cross-built with MinGW-w64 (the windows preset, with
# cmake/mingw-w64-x86_64.cmake as its toolchain). Included by CMakeLists.txt
# once the sources are gathered and the host forms picked, in place of the
# Linux build that follows there: the same library of the program's units,
# built with the Windows forms of the host services, a static quivsort.exe
# that needs no DLL beside it, and the unit tests, run under wine.

# PE programs know no RELRO: the Linux build's linker flags for it give way
# to the Windows loader's own hardening (a random base address, also above
# 4 GiB, and no code run from data pages).
string(REPLACE "-Wl,-z,relro,-z,now " "" CMAKE_EXE_LINKER_FLAGS "${CMAKE_EXE_LINKER_FLAGS}")
string(PREPEND CMAKE_EXE_LINKER_FLAGS "-Wl,--dynamicbase,--nxcompat,--high-entropy-va ")
# Everything is linked statically: the C++ runtime, libgcc and the thread
# library go into each program, which then imports system DLLs only.
add_link_options(-static)
# The wide Windows calls throughout.
# File offsets of 64 bits, as on Linux.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _FILE_OFFSET_BITS=64)

add_library(quivcore STATIC ${QUIV_SOURCES})
target_include_directories(quivcore PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
# The wide command line's split (CommandLineToArgvW).
target_link_libraries(quivcore PUBLIC shell32)
target_compile_options(quivcore PRIVATE ${QUIV_CONVERSION_WARNINGS})

add_executable(quivsort app/main.cc)
target_compile_options(quivsort PRIVATE ${QUIV_CONVERSION_WARNINGS})
target_include_directories(quivsort PRIVATE ${CMAKE_BINARY_DIR}/generated)
target_link_libraries(quivsort PRIVATE quivcore)
set_target_properties(quivsort PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
install(TARGETS quivsort RUNTIME DESTINATION bin)

include(CTest)
if(BUILD_TESTING)
  # GoogleTest built from its sources (Debian's googletest package) with the
  # cross compiler; its own warnings are not this program's.
  set(QUIV_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for Windows")
  if(NOT EXISTS ${QUIV_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "the Windows tests need GoogleTest's sources in ${QUIV_GOOGLETEST_SOURCE} "
                        "(Debian: apt-get install googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUIV_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(gtest_target gtest gtest_main gmock gmock_main)
    target_compile_options(${gtest_target} PRIVATE -w)
  endforeach()
  include(GoogleTest)

  # The test doubles that need no POSIX file system, and the Windows forms of
  # the test helpers.
  add_library(quiv_test_support STATIC EXCLUDE_FROM_ALL
              tests/support/counted_sort.cc tests/support/faulty_file_system.cc
              tests/support/scripted_backend.cc tests/support/test_pipe_windows.cc)
  target_link_libraries(quiv_test_support PUBLIC quivcore)

  # The console forms' own tests (console_*_windows_test.cc) need a console:
  # a program of their own, run as one test in a console that wine makes on
  # a pseudo-terminal.
  set(QUIV_CONSOLE_TESTS ${QUIV_TESTS})
  list(FILTER QUIV_CONSOLE_TESTS INCLUDE REGEX "/console_[a-z_]*_windows_test\\.cc$")
  list(REMOVE_ITEM QUIV_TESTS ${QUIV_CONSOLE_TESTS})
  add_executable(unit_tests ${QUIV_TESTS})
  target_link_libraries(unit_tests PRIVATE quiv_test_support GTest::gtest GTest::gtest_main)
  add_executable(console_tests ${QUIV_CONSOLE_TESTS})
  target_link_libraries(console_tests PRIVATE quiv_test_support GTest::gtest GTest::gtest_main)
  add_test(NAME console_tests COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --console
                                      $<TARGET_FILE:console_tests>)
  set_tests_properties(console_tests PROPERTIES FIXTURES_REQUIRED wine)

  # Every test needs the wine server: started once before them (the runs
  # under wine would otherwise each start one), ended after the last.
  set(QUIV_WINE_ENVIRONMENT WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix WINEDEBUG=-all)
  add_test(NAME wine_server_start COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --start-server ${CMAKE_BINARY_DIR})
  add_test(NAME wine_server_stop COMMAND sh -c "wineserver -k || true")
  set_tests_properties(wine_server_start PROPERTIES FIXTURES_SETUP wine
                       ENVIRONMENT "${QUIV_WINE_ENVIRONMENT}")
  set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine
                       ENVIRONMENT "${QUIV_WINE_ENVIRONMENT}")
  gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 120 PROPERTIES FIXTURES_REQUIRED wine)

  # The Windows program under wine on a terminal in tmux, beside the Linux
  # program: tests of the Linux build (tests/wine_terminal_test.cc, built
  # there as wine_terminal_tests when tmux is found) that run on this host,
  # one case each, given this build's quivsort.exe. Skipped, saying why,
  # without tmux or without that Linux build.
  set(QUIV_LINUX_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH
      "The Linux build whose program the Windows program is compared with on a terminal")
  set(QUIV_WINE_TERMINAL_CASES SortRunDrawsTheSameFinalScreen
      ListingQuestionTakesTheKeyboardLinesKeys EscRightAfterTheAnswerEndsTheListing
      CtrlCBreaksOffTheQuestion
      CtrlCWithPipedKeysEndsTheRunWith130)
  # The exit code by which ctest tells a skipped test.
  set(QUIV_SKIPPED 77)
  foreach(case IN LISTS QUIV_WINE_TERMINAL_CASES)
    add_test(NAME wine_terminal.${case}
             COMMAND sh -c [=[
if ! command -v tmux >/dev/null; then
  echo "tmux not found: the Windows program is not tested on a terminal"; exit "$3"
fi
if [ ! -x "$1" ]; then
  echo "$1 is missing: the Windows program is tested on a terminal beside the Linux program," \
       "built first (cmake --workflow --preset default)"; exit "$3"
fi
exec "$1" --gtest_filter="WineTerminalTest.$2"]=]
                     sh ${QUIV_LINUX_BUILD}/wine_terminal_tests ${case} ${QUIV_SKIPPED})
    set_tests_properties(wine_terminal.${case} PROPERTIES
                         FIXTURES_REQUIRED wine SKIP_RETURN_CODE ${QUIV_SKIPPED}
                         ENVIRONMENT "QUIV_WINDOWS_PROGRAM=$<TARGET_FILE:quivsort>")
  endforeach()
endif()
