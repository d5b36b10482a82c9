# The fault suite: crashes, I/O errors, full disks, read-only places and hostile files.
# TERRAL_FAULT_KILLS=N runs N kills instead of 20; TERRAL_FAULT_SEED changes their moments.
add_library(terral_faultvfs STATIC faults/faultvfs.h faults/faultvfs.cpp)
target_link_libraries(terral_faultvfs PUBLIC SQLite::SQLite3)
target_include_directories(terral_faultvfs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/faults)

add_executable(terral-fault-driver faults/faultdriver.cpp)
target_link_libraries(terral-fault-driver PRIVATE terral_store terral_core terral_faultvfs Qt6::Core)

set(TERRAL_FAULT_PROGRAMS
  TERRAL_FAULT_DRIVER="$<TARGET_FILE:terral-fault-driver>"
  TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")

terral_test(tst_faults_crash faults/tst_crash.cpp faults/faultcheck.h LIBS terral_store SQLite::SQLite3)
terral_test(tst_faults_io faults/tst_iofaults.cpp faults/faultcheck.h LIBS terral_store terral_faultvfs)
terral_test(tst_faults_places faults/tst_places.cpp faults/faultcheck.h LIBS terral_store SQLite::SQLite3)
terral_test(tst_faults_hostile faults/tst_hostile.cpp faults/faultcheck.h LIBS terral_store SQLite::SQLite3)
terral_test(tst_faults_journals faults/tst_journals.cpp faults/faultcheck.h LIBS terral_store SQLite::SQLite3)
foreach(t tst_faults_crash tst_faults_io tst_faults_places tst_faults_hostile tst_faults_journals)
  target_compile_definitions(${t} PRIVATE ${TERRAL_FAULT_PROGRAMS})
  add_dependencies(${t} terral-fault-driver terral-db)
  set_tests_properties(${t} PROPERTIES TIMEOUT 300 LABELS faults)
endforeach()

# A report of thousands of PDF pages under an address-space limit, read back by poppler-utils.
terral_test(tst_faults_pdfmemory faults/tst_pdfmemory.cpp)
target_compile_definitions(tst_faults_pdfmemory PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>"
                                                        TERRAL_CLI="$<TARGET_FILE:terral-cli>")
add_dependencies(tst_faults_pdfmemory terral-db terral-cli)
set_tests_properties(tst_faults_pdfmemory PROPERTIES TIMEOUT 300 LABELS faults)
