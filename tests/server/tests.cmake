# Tests against a PostgreSQL server: scripts/test.sh starts a throwaway cluster and sets
# TERRAL_TEST_BANCO. Without a server they fail.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TestLibPQ REQUIRED IMPORTED_TARGET libpq)
add_library(terral_serverfixture STATIC server/serverfixture.h server/serverfixture.cpp)
target_include_directories(terral_serverfixture PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/server)
target_link_libraries(terral_serverfixture PUBLIC Qt6::Test PRIVATE PkgConfig::TestLibPQ)

function(terral_server_test name)
  terral_test(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE terral_serverfixture)
  # TERRAL_TEST_BANCO comes from the environment ctest runs in.
  set_tests_properties(${name} PROPERTIES LABELS server RESOURCE_LOCK terral_server)
endfunction()

terral_server_test(tst_serverstore server/tst_serverstore.cpp LIBS terral_store)
target_compile_definitions(tst_serverstore PRIVATE TERRAL_PG_CLUSTER="${PROJECT_SOURCE_DIR}/scripts/pg-cluster.sh")

add_test(NAME tst_server_documents
         COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/server/documents_identity.sh $<TARGET_FILE:terral-db> $<TARGET_FILE:terral-cli>)
set_tests_properties(tst_server_documents PROPERTIES LABELS server RESOURCE_LOCK terral_server TIMEOUT 600)

terral_server_test(tst_shell_server server/shell_server.cpp LIBS terral_app)

terral_server_test(tst_servertogether server/tst_servertogether.cpp LIBS terral_economics terral_search terral_store)

terral_server_test(tst_serverrecords server/tst_serverrecords.cpp LIBS terral_search)

terral_server_test(tst_serveraway server/tst_serveraway.cpp LIBS terral_search terral_reports)
target_compile_definitions(tst_serveraway PRIVATE TERRAL_PG_CLUSTER="${PROJECT_SOURCE_DIR}/scripts/pg-cluster.sh"
                                                  TERRAL_CLI="$<TARGET_FILE:terral-cli>")
add_dependencies(tst_serveraway terral-cli)
set_tests_properties(tst_serveraway PROPERTIES TIMEOUT 600)
terral_server_test(tst_serverroles server/tst_serverroles.cpp LIBS terral_store terral_economics terral_farm)
target_compile_definitions(tst_serverroles PRIVATE TERRAL_DB_TOOL="$<TARGET_FILE:terral-db>")
add_dependencies(tst_serverroles terral-db)
terral_server_test(tst_serverexports server/tst_serverexports.cpp LIBS terral_store)
target_compile_definitions(tst_serverexports PRIVATE TERRAL_CLI="$<TARGET_FILE:terral-cli>")
add_dependencies(tst_serverexports terral-cli)
