# The one place where the build picks the form of each host service. The
# program above the host services is one source for both hosts; each service
# that meets the host has a POSIX form and a Windows form, in files of their
# own side by side, and nothing above them includes either form's own header
# (tools/check_layers.sh checks that).
#
# The Windows forms are the sources named *_windows.cc, with their tests
# *_windows_test.cc. The POSIX forms are these, by service:
set(QUIV_POSIX_FORMS
  # The console: the choice of display and keys, the terminal's settings
  # and its display, keys and key names, piped keys, whole writes.
  console/host_io.cc
  console/host_session.cc
  console/terminal_display.cc
  console/terminal_keys.cc
  console/terminal_line_keys.cc
  console/terminfo_keys.cc
  console/descriptor_bytes.cc
  console/write_fully.cc
  # The ending signals.
  services/ending_signals.cc
  # The file system, and how its paths are spelt.
  services/file_system.cc
  services/path_separators.cc
  # Memory about to be filled.
  services/fresh_pages.cc
  # main()'s standard descriptors and arguments.
  app/standard_descriptors.cc
  app/command_arguments.cc)

# Tests of units built for both hosts that reach the POSIX host themselves
# (POSIX calls, devices and directories of their own, symbolic links, FIFOs,
# permission bits, the swap of two names, a file system that tells case
# apart); the cases of a unit that need POSIX are its *_posix_test.cc
# beside its host-neutral test.
set(QUIV_POSIX_ONLY_TESTS
  app/sort_job_posix_test.cc
  services/backup_copy_posix_test.cc
  services/file_table_posix_test.cc
  services/host_path_posix_test.cc
  services/replacement_file_posix_test.cc
  console/piped_keys_posix_test.cc
  console/plain_display_posix_test.cc
  # Leases, which only the POSIX form has, and a poll of their notice.
  services/write_lease_test.cc)

# quiv_keep_host_forms(SOURCES TESTS): keeps in the lists named SOURCES and
# TESTS (absolute paths, as globbed) the sources and unit tests of the host
# being built for. A unit's test goes with its unit.
function(quiv_keep_host_forms sources_var tests_var)
  set(sources ${${sources_var}})
  set(tests ${${tests_var}})
  if(WIN32)
    set(dropped ${QUIV_POSIX_FORMS})
    set(dropped_tests ${QUIV_POSIX_ONLY_TESTS})
    foreach(source IN LISTS dropped)
      string(REGEX REPLACE "\\.cc$" "_test.cc" unit_test ${source})
      list(APPEND dropped_tests ${unit_test})
    endforeach()
    list(TRANSFORM dropped PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM dropped_tests PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(REMOVE_ITEM sources ${dropped})
    list(REMOVE_ITEM tests ${dropped_tests})
  else()
    list(FILTER sources EXCLUDE REGEX "_windows\\.cc$")
    list(FILTER tests EXCLUDE REGEX "_windows_test\\.cc$")
  endif()
  set(${sources_var} ${sources} PARENT_SCOPE)
  set(${tests_var} ${tests} PARENT_SCOPE)
endfunction()
