# SPDX-License-Identifier: GPL-3.0-or-later
if(NOT EXISTS "${STORE}")
  execute_process(COMMAND "${MAKE_STORE}" "${STORE}" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "make-store failed for ${STORE}")
  endif()
endif()
