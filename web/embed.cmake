# Writes SCRIPT: a classic script that hands the module MODULE, in base64, to
# the page as morvaneModules.KERNEL. Usage: cmake -DKERNEL=... -DMODULE=...
# -DSCRIPT=... -P embed.cmake
find_program(BASE64 base64 REQUIRED)
execute_process(COMMAND ${BASE64} -w 0 ${MODULE} OUTPUT_VARIABLE encoded RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "could not encode ${MODULE}")
endif()
file(WRITE ${SCRIPT} "'use strict';\n(self.morvaneModules ??= {}).${KERNEL} = '${encoded}';\n")
