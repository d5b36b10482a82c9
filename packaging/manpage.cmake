# Writes one manual page (section 1, Portuguese) from a program's own --help, so the page never
# says other than the program: cmake -DPROGRAM=... -DNAME=... -DSUMMARY=... -DVERSION=...
# -DOUTPUT=... [-DSUBCOMMANDS="a;b"] [-DDESCRIPTION=...] -P manpage.cmake
# Without PROGRAM, DESCRIPTION is the page's text (a script with no --help of its own).
function(help_of arguments into)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                          ${PROGRAM} ${arguments}
                  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} ${arguments} failed (${status}): ${err}")
  endif()
  set(${into} "${out}" PARENT_SCOPE)
endfunction()

# Text as roff shows it unchanged: backslashes doubled, a line's leading dot or quote guarded.
function(as_roff text into)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" text "${text}")
  set(${into} "${text}" PARENT_SCOPE)
endfunction()

string(TIMESTAMP today "%Y-%m-%d" UTC) # SOURCE_DATE_EPOCH, when set, makes it reproducible
set(page ".TH ${NAME} 1 \"${today}\" \"TERRAL ${VERSION}\" \"Comandos do TERRAL\"\n")
string(APPEND page ".SH NOME\n${NAME} \\- ${SUMMARY}\n")
if(PROGRAM)
  help_of("--help" help)
  as_roff("${help}" help)
  string(APPEND page ".SH DESCRIÇÃO\n.nf\n${help}.fi\n")
  foreach(sub IN LISTS SUBCOMMANDS)
    help_of("${sub};--help" subhelp)
    as_roff("${subhelp}" subhelp)
    string(APPEND page ".SS ${NAME} ${sub}\n.nf\n${subhelp}.fi\n")
  endforeach()
else()
  as_roff("${DESCRIPTION}" text)
  string(APPEND page ".SH DESCRIÇÃO\n${text}\n")
endif()
string(APPEND page ".SH ARQUIVOS\n.TP\n.B TERRAL.mdb\nO banco de dados da fazenda, na pasta de trabalho (a pasta atual).\n")
string(APPEND page ".SH VEJA TAMBÉM\n")
set(others terral terral-db terral-cli terral-iniciar)
list(REMOVE_ITEM others ${NAME})
list(TRANSFORM others APPEND "(1)")
list(JOIN others ", " others)
string(APPEND page "${others}; o manual do sistema, aberto pela tecla F1 no programa.\n")
file(WRITE "${OUTPUT}" "${page}")
