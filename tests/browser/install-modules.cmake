# Installs the browser checks' node modules exactly as the lock file pins them (npm ci),
# unless the installed ones are newer than package.json and the lock file. Install scripts
# stay off: nothing may download a browser.
set(installed "${FOLDER}/node_modules/.package-lock.json")
if(EXISTS "${installed}" AND "${installed}" IS_NEWER_THAN "${FOLDER}/package-lock.json"
   AND "${installed}" IS_NEWER_THAN "${FOLDER}/package.json")
  return()
endif()
execute_process(COMMAND "${NPM}" ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY "${FOLDER}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci in ${FOLDER} failed: ${status}")
endif()
