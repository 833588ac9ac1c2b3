# The floor check over a scratch tree: a catalogue file including a library header, and a
# library QML file importing the root's module or a folder by path, are refused with the
# offending lines named; a library file using only lower floors passes.
set(script ${SOURCE_DIR}/cmake/check_floors.cmake)
set(tree ${SOURCE_DIR}/tests/build/floors)
set(known base catalogue shell player sources account library browse root host)

function(run_check subsystem allowed file out_result out_output)
  set(list_file ${WORK_DIR}/${subsystem}.files)
  file(WRITE ${list_file} "${file}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DSUBSYSTEM=${subsystem} "-DALLOWED=${allowed}" "-DKNOWN=${known}"
      -DFILES=${list_file} -P ${script}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

run_check(catalogue "base" ${tree}/catalogue/upward.cpp result output)
if(result EQUAL 0)
  message(FATAL_ERROR "an upward include passed the floor check")
endif()
if(NOT output MATCHES "upward.cpp: #include \"library/usage_store.h\"")
  message(FATAL_ERROR "the refusal does not name the upward include:\n${output}")
endif()
if(output MATCHES "catalogue/records.h" OR output MATCHES "base/clock.h" OR output MATCHES "qcoro")
  message(FATAL_ERROR "the refusal names an include that is allowed:\n${output}")
endif()

run_check(library "base;catalogue;shell;player;sources" ${tree}/library/Upward.qml result output)
if(result EQUAL 0 OR NOT output MATCHES "import Telvora.Root" OR NOT output MATCHES "shell/ui\" \\(import the module"
   OR output MATCHES "Telvora.Shell")
  message(FATAL_ERROR "the QML import check is wrong (${result}):\n${output}")
endif()

run_check(library "base;catalogue;shell;player;sources" ${tree}/library/downward.cpp result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "a downward include was refused:\n${output}")
endif()
