# Draws the icon afresh and compares it with the committed one.
execute_process(COMMAND ${GENERATOR} ${OUTPUT} RESULT_VARIABLE drawn)
if(NOT drawn EQUAL 0)
  message(FATAL_ERROR "the icon generator failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${ICON} RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "Flatimg/floppy.ico is not what make_floppy_icon draws; redraw it")
endif()
