# Assembles SOURCE for arm64-apple-macos14 into OBJECT and checks that every
# qev_ symbol it defines is a global Mach-O symbol with the C prefix "_".
execute_process(
  COMMAND "${COMPILER}" -target arm64-apple-macos14 -c "${SOURCE}" -o "${OBJECT}"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${SOURCE} does not assemble for the Mac:\n${errors}")
endif()
execute_process(COMMAND "${NM}" --extern-only --defined-only "${OBJECT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE symbols ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${OBJECT}:\n${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(count 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES " [A-Z] _qev_[a-z0-9_]+$")
    message(FATAL_ERROR "not a Mach-O C symbol of ours: ${line}")
  endif()
  math(EXPR count "${count} + 1")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "${OBJECT} defines no symbols")
endif()
message(STATUS "${count} symbols")
