# Writes the manual page: the game prints it from its own table of options (the one --help
# shows), and Debian wants it gzipped without a time stamp.
#   cmake -DGAME=BINARY -DOUT=FILE.6 -P packaging/man.cmake
execute_process(COMMAND "${GAME}" --man OUTPUT_FILE "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${GAME} --man failed: ${status}")
endif()
execute_process(COMMAND gzip -9nkf "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gzip ${OUT} failed: ${status}")
endif()
