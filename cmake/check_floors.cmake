# Refuses an include or a QML import that reaches a subsystem on the same or a higher floor.
#   cmake -DSUBSYSTEM=<name> -DALLOWED=<a;b;...> -DKNOWN=<every subsystem> -DFILES=<list file>
#         [-DSTAMP=<file>] -P check_floors.cmake
# C++ files are checked for #include "<subsystem>/...", QML files for import Telvora.<Subsystem>
# and for path imports (import "../x"), which are refused everywhere.
# A folder that is not a subsystem (qcoro, Qt) is not checked. Exits with an error listing every
# offending line.
cmake_minimum_required(VERSION 3.25)

foreach(var SUBSYSTEM KNOWN FILES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_floors: ${var} is not set")
  endif()
endforeach()

file(STRINGS "${FILES}" files)
set(own_and_allowed ${SUBSYSTEM} ${ALLOWED})
set(refused)
foreach(file IN LISTS files)
  if(file STREQUAL "")
    continue()
  endif()
  if(file MATCHES "\\.qml$")
    file(STRINGS "${file}" lines REGEX "^[ \t]*import[ \t]+Telvora\\.")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*import[ \t]+Telvora\\.([A-Za-z]+).*" "\\1" module "${line}")
      string(TOLOWER "${module}" target)
      if(target IN_LIST KNOWN AND NOT target IN_LIST own_and_allowed)
        list(APPEND refused "${file}: ${line}")
      endif()
    endforeach()
    # A path import reaches into another folder behind the modules' backs.
    file(STRINGS "${file}" lines REGEX "^[ \t]*import[ \t]+\"")
    foreach(line IN LISTS lines)
      list(APPEND refused "${file}: ${line} (import the module instead of a path)")
    endforeach()
  else()
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z_]+/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([a-z_]+)/.*" "\\1" target "${line}")
      if(target IN_LIST KNOWN AND NOT target IN_LIST own_and_allowed)
        list(APPEND refused "${file}: ${line}")
      endif()
    endforeach()
  endif()
endforeach()

if(refused)
  list(JOIN ALLOWED ", " allowed_text)
  if(allowed_text STREQUAL "")
    set(allowed_text "nothing")
  endif()
  list(JOIN refused "\n  " refused_text)
  message(FATAL_ERROR
    "Subsystem '${SUBSYSTEM}' may use only itself and the floors below it (${allowed_text}):\n  ${refused_text}")
endif()

if(DEFINED STAMP)
  file(TOUCH "${STAMP}")
endif()
