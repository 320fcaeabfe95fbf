# cmake -DGROFF=groff -DPAGES="a.1;b.1" -P man_pages_render.cmake: renders each manual
# page on the UTF-8 terminal device, as man shows it, with every warning on, and fails on
# the first warning. groff itself exits with 0 after warnings, so its stderr is the test.
if(NOT GROFF)
  message(FATAL_ERROR "groff was not found; install it (apt-get install groff)")
endif()
foreach(page IN LISTS PAGES)
  execute_process(COMMAND ${GROFF} -man -ww -z -Tutf8 ${page} RESULT_VARIABLE status
                  ERROR_VARIABLE warnings)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page} does not render cleanly (status ${status}):\n${warnings}")
  endif()
  message(STATUS "${page} renders without a warning")
endforeach()
