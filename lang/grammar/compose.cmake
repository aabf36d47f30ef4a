# Builds one grammar: fills the shared fragments into GRAMMAR (each line "@name@" becomes
# FRAGMENTS/name.yi), runs byacc with the tables apart from its parser code (-r) under the
# prefix PREFIX, and writes OUT_DIR/NAME_consts.h with the constants our driver needs.
#   cmake -DBYACC=... -DGRAMMAR=... -DFRAGMENTS=... -DNAME=... -DPREFIX=... -DOUT_DIR=... -P
file(READ "${GRAMMAR}" text)
string(REGEX MATCHALL "@[a-z_]+@" marks "${text}")
list(REMOVE_DUPLICATES marks)
foreach(mark IN LISTS marks)
  string(REPLACE "@" "" fragment "${mark}")
  file(READ "${FRAGMENTS}/${fragment}.yi" body)
  string(REPLACE "${mark}" "${body}" text "${text}")
endforeach()
file(WRITE "${OUT_DIR}/${NAME}.y" "${text}")
execute_process(
  COMMAND "${BYACC}" -r -t -v -p "${PREFIX}" -b "${NAME}" "${NAME}.y"
  WORKING_DIRECTORY "${OUT_DIR}"
  RESULT_VARIABLE status
  ERROR_VARIABLE messages)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "byacc failed on ${NAME}.y:\n${messages}")
endif()
file(READ "${OUT_DIR}/${NAME}.code.c" code)
foreach(constant YYFINAL YYTABLESIZE YYMAXTOKEN)
  if(NOT code MATCHES "#define ${constant} ([0-9]+)")
    message(FATAL_ERROR "byacc output of ${NAME} has no ${constant}")
  endif()
  set(${constant} "${CMAKE_MATCH_1}")
endforeach()
string(STRIP "${messages}" messages)
string(REGEX REPLACE "^[^ ]*byacc: " "" messages "${messages}")
string(REPLACE "\"" "'" messages "${messages}")
string(REPLACE "\n" " " messages "${messages}")
file(WRITE "${OUT_DIR}/${NAME}_consts.h.new"
  "// Generated from ${NAME}.y by lang/grammar/compose.cmake.\n"
  "#define QV_YYFINAL ${YYFINAL}\n"
  "#define QV_YYTABLESIZE ${YYTABLESIZE}\n"
  "#define QV_YYMAXTOKEN ${YYMAXTOKEN}\n"
  "#define QV_YYMESSAGES \"${messages}\"\n")
file(COPY_FILE "${OUT_DIR}/${NAME}_consts.h.new" "${OUT_DIR}/${NAME}_consts.h" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT_DIR}/${NAME}.code.c" "${OUT_DIR}/${NAME}_consts.h.new")
