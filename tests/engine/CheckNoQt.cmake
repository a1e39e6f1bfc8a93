# Fails when a library loads any Qt library, directly or through another one:
# the engine must load into hosts that bring their own Qt, or none. Run with
# -DLIBRARY=<path> -DLDD=<ldd>.
execute_process(COMMAND ${LDD} ${LIBRARY} OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "ldd failed on ${LIBRARY}: ${_err}")
endif()
if(_out MATCHES "libQt")
  message(FATAL_ERROR "${LIBRARY} loads Qt:\n${_out}")
endif()
