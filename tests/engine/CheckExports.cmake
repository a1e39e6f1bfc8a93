# Fails unless the dynamic symbols a library defines are exactly the engine's
# eighteen exported functions. Run with -DLIBRARY=<path> -DNM=<nm>.
set(_expected
  TSLib_InternalDebug TSLib_addCurve TSLib_doQuadRemeshing TSLib_end TSLib_endOneRemeshing TSLib_isStarted
  TSLib_readSettings TSLib_runSavedRemeshingCase TSLib_saveCurrentMeshAndSettings TSLib_setHashCode
  TSLib_setInputMesh TSLib_setOutputCallback TSLib_setProgressCallback TSLib_setRemeshSettings
  TSLib_setUserLogFlags TSLib_start TSLib_startOneRemeshing dllLinuxMain)

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE _out RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}: ${_err}")
endif()

string(REPLACE "\n" ";" _lines "${_out}")
set(_found "")
foreach(_line ${_lines})
  # "<address> <type> <name>", the version node name included when there is one.
  if(_line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
    list(APPEND _found ${CMAKE_MATCH_1})
  endif()
endforeach()
list(SORT _found)
list(SORT _expected)
if(NOT _found STREQUAL _expected)
  message(FATAL_ERROR "exported symbols of ${LIBRARY}:\n  ${_found}\nexpected:\n  ${_expected}")
endif()
